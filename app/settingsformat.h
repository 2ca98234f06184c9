#pragma once

#include <QByteArray>
#include <QObject>
#include <QSettings>
#include <QString>

class QIODevice;

// The window's settings file in the INI text that Qt writes for it (~/.config/Korvanta/
// BootLoader.conf on Linux, the same file and the same text), written so that nothing is lost:
// Qt's own writer leaves the bytes in a buffer that is flushed only when the file is put in
// place, and puts in place an empty or cut-off file when that flush fails on a full disk. Here
// every byte is written through and checked before QSettings may put the file in place; a
// write that fails leaves the old file. A settings object that is watched says so
// (writeFailed) whenever what it holds did not reach its file, whatever stopped it (QSettings
// itself gives up when its lock file cannot be made).
class SettingsFormat : public QObject
{
    Q_OBJECT

public:
    // Registers the format and makes it what QSettings() uses: every settings object of the
    // program made without a format from now on. Once, on the main thread. Where settings are
    // no INI file of Qt's (the registry, property lists), nothing changes.
    static void install();
    // The format install() registered (QSettings::InvalidFormat before).
    static QSettings::Format format();
    // Where writeFailed comes from.
    static SettingsFormat *instance();
    // Writes settings (of this format) out when they change, as QSettings does by itself, and
    // says when they did not reach the file.
    static void watch(QSettings *settings);

    // The file's text for settings, as Qt's INI writer makes it; and the other way.
    static QByteArray text(const QSettings::SettingsMap &settings);
    static QSettings::SettingsMap parse(const QByteArray &text);

signals:
    // A watched settings object could not write its file (the system's reason); the old file
    // is kept.
    void writeFailed(const QString &reason);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    // Whether the file of settings holds what it should.
    static bool written(QSettings &settings);

    static bool read(QIODevice &device, QSettings::SettingsMap &settings);
    static bool write(QIODevice &device, const QSettings::SettingsMap &settings);
};
