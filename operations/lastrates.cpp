/*
 * Stores a JSON object "ports" that maps each port name to an object holding its "baud". Both
 * rate() and remember() load the file afresh, so nothing but the path is held between calls.
 * Remembering changes one entry in the loaded map and saves the whole map back.
 */
#include "operations/lastrates.h"

#include "operations/regularfile.h"
#include "operations/savedfile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace
{

constexpr qint64 MaxFileSize = 1 << 20; // bytes; a bigger file is not this program's

// A missing or mistyped level of the JSON gives an empty object, so callers see no entries rather
// than an error.
QJsonObject readPorts(const QString &path)
{
    const RegularFile file = RegularFile::read(path, MaxFileSize);
    if (!file.ok())
        return QJsonObject();
    return QJsonDocument::fromJson(file.bytes).object().value(QStringLiteral("ports")).toObject();
}

} // namespace

QString LastRates::defaultPath(const QProcessEnvironment &environment)
{
    QString state = environment.value(QStringLiteral("XDG_STATE_HOME"));
    // An unset or relative value is passed over in favour of HOME.
    if (!QDir::isAbsolutePath(state)) {
        const QString home = environment.value(QStringLiteral("HOME"));
        if (!QDir::isAbsolutePath(home))
            return QString();
        state = home + QStringLiteral("/.local/state");
    }
    return state + QStringLiteral("/bootldr/rates.json");
}

std::optional<qint32> LastRates::rate(const QString &port) const
{
    const int baud = readPorts(path).value(port).toObject().value(QStringLiteral("baud")).toInt();
    // toInt() gives 0 for a missing or non-integer entry, so 0 means no rate.
    if (baud <= 0)
        return std::nullopt;
    return baud;
}

bool LastRates::remember(const QString &port, qint32 baud) const
{
    if (path.isEmpty() || port.isEmpty() || baud <= 0)
        return false;
    QJsonObject ports = readPorts(path);
    // An unchanged rate needs no write.
    if (ports.value(port).toObject().value(QStringLiteral("baud")).toInt() == baud)
        return true;
    ports.insert(port, QJsonObject{{QStringLiteral("baud"), baud}});
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return SavedFile::save(path,
                           QJsonDocument(QJsonObject{{QStringLiteral("ports"), ports}}).toJson())
        .isEmpty();
}
