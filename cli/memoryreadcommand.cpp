#include "cli/memoryreadcommand.h"

#include "cli/argumentreader.h"
#include "cli/exitcode.h"
#include "cli/hexdump.h"
#include "protocol/commands.h"
#include "protocol/requests.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QSaveFile>

namespace
{

constexpr quint32 WordSize = 4; // bytes of one memory word
const QString OutputOption = QStringLiteral("output");

} // namespace

QString MemoryReadCommand::summary() const
{
    return QStringLiteral("Read LENGTH bytes of memory from ADDR; print a hex dump, or write the "
                          "bytes to FILE.");
}

QString MemoryReadCommand::details() const
{
    return QStringLiteral("LENGTH counts bytes and takes k (1024) and M (1048576): 64k. The target "
                          "reads whole 32-bit words, at most %1 in one response; longer reads are "
                          "split.")
        .arg(MaxMemoryReadWords);
}

QList<QCommandLineOption> MemoryReadCommand::options() const
{
    return {{{QStringLiteral("o"), OutputOption},
             "Write the bytes to FILE (raw, no header) instead of printing them. With several "
             "ports, each port's bytes go to FILE with the port's name before the extension.",
             "FILE"}};
}

bool MemoryReadCommand::prepare(const CommandInput &input, TargetJob &job, QString *error)
{
    ArgumentReader read(error);
    if (!read.count(input.arguments, 2, 2, syntax()))
        return false;
    const std::optional<quint32> at = read.number(QStringLiteral("ADDR"), input.arguments.at(0));
    const std::optional<quint32> bytes =
        at ? read.length(QStringLiteral("LENGTH"), input.arguments.at(1)) : std::nullopt;
    if (!bytes)
        return false;
    const quint64 words = (quint64(*bytes) + WordSize - 1) / WordSize;
    if (quint64(*at) + words * WordSize > 0x100000000ull) {
        *error = QStringLiteral("ADDR and LENGTH: the range runs past the end of the address "
                                "space");
        return false;
    }
    address = *at;
    length = *bytes;
    outputFile = input.parser->value(OutputOption);
    portCount = input.portCount;
    if (!outputFile.isEmpty()) {
        const QFileInfo folder(QFileInfo(outputFile).absolutePath());
        if (!folder.isDir() || !folder.isWritable()) {
            *error = QStringLiteral("-o: cannot write into %1").arg(folder.filePath());
            return false;
        }
    }

    job = TargetJob();
    for (quint64 done = 0; done < words; done += MaxMemoryReadWords) {
        const quint64 count = qMin<quint64>(MaxMemoryReadWords, words - done);
        job.frames.append(memoryReadRequest(quint32(address + done * WordSize), quint16(count)));
    }
    return true;
}

QString MemoryReadCommand::outputFileFor(const QString &file, const QString &port, int portCount)
{
    if (portCount <= 1)
        return file;
    const QFileInfo info(file);
    const QString portName = QFileInfo(port).fileName();
    const QString suffix = info.completeSuffix();
    const QString name = suffix.isEmpty() ? info.fileName() + QLatin1Char('.') + portName
                                          : info.baseName() + QLatin1Char('.') + portName +
                                                QLatin1Char('.') + suffix;
    return file.left(file.size() - info.fileName().size()) + name;
}

int MemoryReadCommand::keep(const TargetResult &result, QString *error)
{
    if (result.memory.size() < int(length)) {
        *error =
            QStringLiteral("the target sent %1 of %2 bytes").arg(result.memory.size()).arg(length);
        return ExitTargetError;
    }
    if (outputFile.isEmpty())
        return ExitSuccess;
    // All or nothing: a file that cannot be written whole is not left half-written.
    const QString path = outputFileFor(outputFile, result.port, portCount);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(result.memory.left(int(length))) != qint64(length) || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return ExitUsage;
    }
    return ExitSuccess;
}

QStringList MemoryReadCommand::resultLines(const TargetResult &result) const
{
    if (!outputFile.isEmpty())
        return {};
    return HexDump::lines(address, result.memory.left(int(length)));
}

QJsonObject MemoryReadCommand::resultFields(const TargetResult &result) const
{
    QJsonObject fields{{QStringLiteral("address"), qint64(address)},
                       {QStringLiteral("length"), qint64(length)}};
    if (outputFile.isEmpty())
        fields.insert(QStringLiteral("data"),
                      QString::fromLatin1(result.memory.left(int(length)).toHex().toUpper()));
    else
        fields.insert(QStringLiteral("file"), outputFileFor(outputFile, result.port, portCount));
    return fields;
}
