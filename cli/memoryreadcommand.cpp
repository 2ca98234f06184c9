/*
 * Reads a range of memory and hands the bytes on as a dump, a file per port or raw standard
 * output. prepare() checks the range, opens the outputs and splits the range into requests. After
 * the run keep() stores the bytes of one port, while resultLines() and resultFields() describe
 * them. All of them rely on the address, length and outputs that prepare() stored, and cut the
 * received memory to the length asked for, since the target answers in whole words.
 */
#include "cli/memoryreadcommand.h"

#include "cli/argumentreader.h"
#include "station/exitcode.h"
#include "cli/hexdump.h"
#include "cli/signallatch.h"
#include "engine/terminationsignal.h"
#include "operations/outputfile.h"
#include "operations/systemerrortext.h"
#include "protocol/commands.h"
#include "protocol/requests.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>

namespace
{

constexpr quint32 WordSize = 4; // bytes of one memory word
const QString OutputOption = QStringLiteral("output");

} // namespace

MemoryReadCommand::MemoryReadCommand() = default;

MemoryReadCommand::~MemoryReadCommand() = default;

QString MemoryReadCommand::summary() const
{
    return tr("从 ADDR 读取 LENGTH 字节的内存；打印十六进制转储，或把字节写到 FILE。");
}

QList<Command::Example> MemoryReadCommand::examples() const
{
    return {
        {QStringLiteral("bootldr read 0x10000000 256"),
         tr("打印 Flash 开头 256 字节的十六进制转储。")},
        {QStringLiteral("bootldr read 0x10000000 512k -o flash.bin"),
         tr("把整个 Flash 保存到 flash.bin。")},
        {QStringLiteral("bootldr read 0x1000 64 -o - | xxd"),
         tr("把原始字节写到标准输出，交给另一个程序。")},
    };
}

QString MemoryReadCommand::details() const
{
    return tr("LENGTH 以字节计，可以带 k（1024）或 M（1048576）：64k。目标按整个的 32 位字读取，"
              "一次应答最多 %1 个字；更长的读取会被拆分。\n"
              "FILE 在发送任何内容之前就被打开：无法写入的名字会被拒绝。普通文件会整个被替换，"
              "失败时保持原样；字符设备和管道会被写入，而不会被替换。")
        .arg(MaxMemoryReadWords);
}

QList<QCommandLineOption> MemoryReadCommand::options() const
{
    return {{{QStringLiteral("o"), OutputOption},
             tr("把字节写到 FILE（原始字节，没有文件头），而不是打印；- 表示标准输出。多个串口时，"
                "每个串口的字节写到扩展名前加上串口名的 FILE。"),
             QStringLiteral("FILE")}};
}

// Checks everything and opens the outputs before it touches job, so a refusal leaves job as it
// was.
bool MemoryReadCommand::prepare(const CommandInput &input, TargetJob &job, QString *error)
{
    ArgumentReader read(error);
    if (!read.count(input.arguments, 2, 2, syntax()))
        return false;
    const std::optional<quint32> at = read.number(QStringLiteral("ADDR"), input.arguments.at(0));
    // LENGTH is read only after a good ADDR, so one test of bytes covers both arguments.
    const std::optional<quint32> bytes =
        at ? read.length(QStringLiteral("LENGTH"), input.arguments.at(1)) : std::nullopt;
    if (!bytes)
        return false;
    // Rounded up to whole words: 5 bytes need (5 + 3) / 4 = 2 words, so 8 bytes are read and 3
    // dropped later.
    const quint64 words = (quint64(*bytes) + WordSize - 1) / WordSize;
    // Checked on the rounded size in 64 bits. 4 bytes at 0xFFFFFFFC end exactly at the limit and
    // pass; 5 bytes there become 8 and are refused.
    if (quint64(*at) + words * WordSize > 0x100000000ull) {
        *error = tr("ADDR 和 LENGTH：范围超出了地址空间的末尾");
        return false;
    }
    address = *at;
    length = *bytes;
    // Stored before openOutputs(), which works from outputFile and ports.
    outputFile = input.parser->value(OutputOption);
    ports = input.ports;
    // Outputs of an earlier call must not remain: resultLines() and keep() take a non-empty map or
    // a set device to mean that -o was given.
    outputs.clear();
    standardOutput = nullptr;
    if (input.parser->isSet(OutputOption) && !openOutputs(input, error))
        return false;

    job = TargetJob();
    // Each request takes as many words as one answer can hold, and the last one the remainder.
    // count is at least 1, as the loop ends when done reaches words.
    for (quint64 done = 0; done < words; done += MaxMemoryReadWords) {
        const quint64 count = qMin<quint64>(MaxMemoryReadWords, words - done);
        job.frames.append(memoryReadRequest(quint32(address + done * WordSize), quint16(count)));
    }
    return true;
}

// With one port the name is used as given. With several, flash.bin and /dev/ttyUSB0 give
// flash.ttyUSB0.bin, and a plain flash gives flash.ttyUSB0.
QString MemoryReadCommand::outputFileFor(const QString &file, const QString &port,
                                         const QStringList &ports)
{
    if (ports.size() <= 1)
        return file;
    QString portName = QFileInfo(port).fileName();
    // Looks for a different port with the same last path part; the same port listed twice does not
    // count.
    const bool alike = std::any_of(ports.cbegin(), ports.cend(), [&](const QString &other) {
        return other != port && QFileInfo(other).fileName() == portName;
    });
    // The last part alone would give two ports one file, so the whole path is used without /dev/:
    // /dev/a/tty0 becomes a_tty0.
    if (alike) {
        QString whole = QDir::fromNativeSeparators(port);
        if (whole.startsWith(QLatin1String("/dev/")))
            whole = whole.mid(5);
        while (whole.startsWith(QLatin1Char('/')))
            whole = whole.mid(1);
        portName = whole.replace(QLatin1Char('/'), QLatin1Char('_'));
    }
    const QFileInfo info(file);
    // The complete suffix starts at the first dot, so dump.tar.gz becomes dump.ttyUSB0.tar.gz.
    const QString suffix = info.completeSuffix();
    const QString name = suffix.isEmpty() ? info.fileName() + QLatin1Char('.') + portName
                                          : info.baseName() + QLatin1Char('.') + portName +
                                                QLatin1Char('.') + suffix;
    // The directory is kept as it was typed.
    return file.left(file.size() - info.fileName().size()) + name;
}

// Either sets standardOutput or fills outputs with one open file per port, never both. On a
// refusal both stay empty.
bool MemoryReadCommand::openOutputs(const CommandInput &input, QString *error)
{
    if (isStandardOutput(outputFile)) {
        // Raw bytes and JSON events would mix in one stream.
        if (input.json) {
            *error = tr("-o -：标准输出用于 JSON 事件；请给出文件名");
            return false;
        }
        if (ports.size() > 1) {
            *error = tr("-o -：标准输出只能接收一个串口的字节；多个串口请给出文件名");
            return false;
        }
        standardOutput = input.standardOutput;
        return true;
    }
    // Every file is opened now: a name that cannot be written is refused before anything is
    // sent, and so are two ports whose bytes would end in one file.
    QMap<QString, QString> portOf; // by the absolute path of its file
    for (const QString &port : input.ports) {
        const QString path = outputFileFor(outputFile, port, ports);
        // Compared as absolute paths. Names can still meet: /dev/a/b beside /dev/c/b becomes a_b,
        // as does a port /dev/a_b.
        const QString absolute = QFileInfo(path).absoluteFilePath();
        if (portOf.contains(absolute)) {
            *error = tr("-o：串口 %1 和 %2 的字节会写到同一个文件 %3")
                         .arg(portOf.value(absolute), port, path);
            // Lets go of the files opened for the ports before this one.
            outputs.clear();
            return false;
        }
        portOf.insert(absolute, port);
        auto file = std::make_shared<OutputFile>(path);
        if (!file->open()) {
            *error = tr("-o：无法写入 %1：%2")
                         .arg(path, SystemErrorText::translated(file->errorString()));
            outputs.clear();
            return false;
        }
        // A pipe or device that takes nothing does not hold up a signal.
        file->setStopped([] { return SignalLatch::caught() != 0; });
        outputs.insert(port, file);
    }
    return true;
}

// Returns the exit code for one port's result. The size is checked before a write, so a short
// answer never reaches the output.
int MemoryReadCommand::keep(const TargetResult &result, QString *error)
{
    if (result.memory.size() < int(length)) {
        *error = tr("目标只发送了 %2 字节中的 %1 字节").arg(result.memory.size()).arg(length);
        return ExitTargetError;
    }
    const QByteArray bytes = result.memory.left(int(length));
    if (standardOutput) {
        // A partial write counts as a failure, like an error.
        if (standardOutput->write(bytes) != bytes.size()) {
            *error = tr("无法写入标准输出：%1")
                         .arg(SystemErrorText::translated(standardOutput->errorString()));
            return ExitOutput;
        }
        return ExitSuccess;
    }
    // Found by the port name that openOutputs() used as key. No entry means there is nothing to
    // store, and the bytes are shown by resultLines() instead.
    const std::shared_ptr<OutputFile> file = outputs.value(result.port);
    if (!file)
        return ExitSuccess;
    if (!file->write(bytes)) {
        *error = tr("无法写入 %1：%2")
                     .arg(file->path(), SystemErrorText::translated(file->errorString()));
        // Stopped by a signal while a pipe or device took nothing: ended as the signal ends.
        const int signalNumber = SignalLatch::caught();
        return signalNumber != 0 ? TerminationSignal::exitCodeFor(signalNumber) : ExitOutput;
    }
    return ExitSuccess;
}

// Empty once the bytes go elsewhere, so that a dump does not end up in the raw bytes on standard
// output.
QStringList MemoryReadCommand::resultLines(const TargetResult &result) const
{
    if (!outputs.isEmpty() || standardOutput)
        return {};
    return HexDump::lines(address, result.memory.left(int(length)));
}

QJsonObject MemoryReadCommand::resultFields(const TargetResult &result) const
{
    // Widened to qint64, so that addresses from 0x80000000 up stay positive in JSON.
    QJsonObject fields{{QStringLiteral("address"), qint64(address)},
                       {QStringLiteral("length"), qint64(length)}};
    // Either the bytes themselves as hexadecimal digits or the name of this port's file, worked
    // out by the same function that named it when it was opened.
    if (outputs.isEmpty())
        fields.insert(QStringLiteral("data"),
                      QString::fromLatin1(result.memory.left(int(length)).toHex().toUpper()));
    else
        fields.insert(QStringLiteral("file"), outputFileFor(outputFile, result.port, ports));
    return fields;
}
