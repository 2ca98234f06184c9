/*
 * Finds the key text in one of its three sources, remembers where it came from, and passes the
 * text to one common parser. Errors name that source and leave the key text out.
 */
#include "cli/keysource.h"

#include "operations/download.h"
#include "operations/regularfile.h"
#include "operations/systemerrortext.h"

#include <QCommandLineParser>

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
         tr("用这个 32 位密钥（一到八位十六进制数字）变换镜像的字节。本机的每个用户都能在进程"
            "列表中看到它：请优先使用 --key-file 或 BOOTLDR_KEY。"),
         QStringLiteral("HEX")},
        {KeyFileOption, tr("从 FILE 读取密钥（文件的第一行）。"), QStringLiteral("FILE")},
    };
}

std::optional<quint32> KeySource::read(const QCommandLineParser &parser,
                                       const QProcessEnvironment &environment, QString *error)
{
    // Both flags are taken before a value is used, so giving both options is refused without
    // opening the file.
    const bool inline_ = parser.isSet(KeyOption);
    const bool fromFile = parser.isSet(KeyFileOption);
    if (inline_ && fromFile) {
        *error = tr("--key 和 --key-file：只能给出其中一个");
        return std::nullopt;
    }
    QString text;
    QString source;
    if (inline_) {
        text = parser.value(KeyOption);
        source = QStringLiteral("--key");
    } else if (fromFile) {
        const QString path = parser.value(KeyFileOption);
        // A regular file only: a pipe or a device would hold the command up, or never end.
        const RegularFile file =
            RegularFile::read(path, KeyFileLimit, RegularFile::OverLimit::ReadHead);
        if (!file.ok()) {
            *error = tr("--key-file：无法读取 %1：%2").arg(path, file.problem());
            return std::nullopt;
        }
        // Only the first line counts; the trim further down also removes the '\r' of a Windows
        // line end.
        text = QString::fromUtf8(file.bytes).section(QLatin1Char('\n'), 0, 0);
        source = tr("密钥文件 %1").arg(path);
    } else if (!environment.value(QLatin1String(Variable)).isEmpty()) {
        text = environment.value(QLatin1String(Variable));
        source = QLatin1String(Variable);
    } else {
        // An engaged 0, unlike nullopt, is a success: no source was given, and the download goes
        // on without a key.
        return 0;
    }
    // Blanks around the key are dropped for all three sources.
    const std::optional<quint32> key = parseKeyText(text.trimmed());
    if (!key)
        *error = tr("%1：密钥必须是一到八位十六进制数字，可以带 0x").arg(source);
    return key;
}
