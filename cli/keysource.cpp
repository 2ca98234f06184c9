#include "cli/keysource.h"

#include "operations/download.h"

#include <QCommandLineParser>
#include <QFile>

namespace
{

constexpr qint64 KeyFileLimit = 256; // bytes read from a key file: a key and some blanks

const QString KeyOption = QStringLiteral("key");
const QString KeyFileOption = QStringLiteral("key-file");

} // namespace

QList<QCommandLineOption> KeySource::options()
{
    return {
        {KeyOption,
         "Transform the image bytes with this 32-bit key (one to eight hexadecimal digits). "
         "Every user of the machine can read it in the process list: prefer --key-file or "
         "BOOTLDR_KEY.",
         "HEX"},
        {KeyFileOption, "Read the key from FILE (its first line).", "FILE"},
    };
}

std::optional<quint32> KeySource::read(const QCommandLineParser &parser,
                                       const QProcessEnvironment &environment, QString *error)
{
    const bool inline_ = parser.isSet(KeyOption);
    const bool fromFile = parser.isSet(KeyFileOption);
    if (inline_ && fromFile) {
        *error = QStringLiteral("--key and --key-file: give one of them");
        return std::nullopt;
    }
    QString text;
    QString source;
    if (inline_) {
        text = parser.value(KeyOption);
        source = QStringLiteral("--key");
    } else if (fromFile) {
        const QString path = parser.value(KeyFileOption);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("--key-file: cannot read %1: %2").arg(path, file.errorString());
            return std::nullopt;
        }
        text = QString::fromUtf8(file.read(KeyFileLimit)).section(QLatin1Char('\n'), 0, 0);
        source = QStringLiteral("the key file %1").arg(path);
    } else if (!environment.value(QLatin1String(Variable)).isEmpty()) {
        text = environment.value(QLatin1String(Variable));
        source = QLatin1String(Variable);
    } else {
        return 0;
    }
    const std::optional<quint32> key = parseKeyText(text.trimmed());
    if (!key)
        *error = QStringLiteral("%1: the key must be one to eight hexadecimal digits, with or "
                                "without 0x")
                     .arg(source);
    return key;
}
