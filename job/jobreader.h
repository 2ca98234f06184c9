#pragma once

#include "job/jsonkeylines.h"

#include <QDir>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// Reads the values of a job file's JSON by the format's rules, each refusal naming the file, the
// key's path and its line. The first refusal is kept; the reads after it return nothing.
class JobReader
{
public:
    // path: the job file, which anchors relative paths; lines: where its keys stand.
    JobReader(const QString &path, const JsonKeyLines &lines);

    bool failed() const { return !error.isEmpty(); }
    QString refusal() const { return error; }

    // Keeps the refusal text about key (unless one is kept already); returns no value.
    template <typename T = bool> std::optional<T> refuse(const QString &key, const QString &text)
    {
        keep(key, text);
        return std::nullopt;
    }

    // Refuses the first key of the object at path at that is not among known.
    bool onlyKnownKeys(const QJsonObject &object, const QString &at, const QStringList &known);
    // Refuses an object at path at without key.
    bool require(const QJsonObject &object, const QString &at, const QString &key);

    std::optional<QJsonObject> object(const QJsonValue &value, const QString &key);
    std::optional<QString> text(const QJsonValue &value, const QString &key);
    // A path: a text that is not empty, made absolute against the job's folder.
    std::optional<QString> filePath(const QJsonValue &value, const QString &key);
    std::optional<bool> boolean(const QJsonValue &value, const QString &key);
    // Numbers in texts have one rule in a job file: decimal digits, or 0x and hexadecimal
    // digits (never the window's binary or bare hexadecimal).
    // A number from 0 to max: a JSON number (exact up to 2^53), or a text of up to 64 bits.
    std::optional<quint64> number(const QJsonValue &value, const QString &key, quint64 max);
    // A 32-bit address: a JSON number, or a text.
    std::optional<quint32> address(const QJsonValue &value, const QString &key);
    // A JSON number without fraction from min to max.
    std::optional<int> integer(const QJsonValue &value, const QString &key, int min, int max);
    // One of names, exactly as written there; its index.
    std::optional<int> choice(const QJsonValue &value, const QString &key,
                              const QStringList &names);

    // A number in a text by that rule, up to 64 bits (serial numbers elsewhere take it too).
    static std::optional<quint64> numberText(const QString &text);

    // Between the items of a list in a refusal.
    static QString listSeparator();

private:
    void keep(const QString &key, const QString &text);

    QString path;
    const JsonKeyLines &lines;
    QDir folder;
    QString error;
};
