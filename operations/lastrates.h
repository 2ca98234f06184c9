#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QtGlobal>

#include <optional>

// The rate each port was used at last, kept in a small per-user state file
// ($XDG_STATE_HOME/bootldr/rates.json, else ~/.local/state/bootldr/rates.json), so that a search
// for the target's rate tries it first. Only a hint: a file that cannot be read or written is
// taken for empty, and processes writing at the same time may lose one another's entries.
class LastRates
{
public:
    // The file for this environment; empty (nothing kept) when it names no home.
    static QString defaultPath(const QProcessEnvironment &environment);

    explicit LastRates(const QString &path) : path(path) {}

    std::optional<qint32> rate(const QString &port) const;
    // Keeps baud as the rate last used on port; false when the file could not be written.
    bool remember(const QString &port, qint32 baud) const;

private:
    QString path;
};
