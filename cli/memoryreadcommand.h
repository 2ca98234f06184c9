#pragma once

#include "cli/command.h"

#include <QMap>

#include <memory>

class OutputFile;
class QIODevice;

// read ADDR LENGTH [-o FILE]: reads memory of any length, in reads that each fit one response;
// prints a hex dump, or writes the bytes to FILE.
class MemoryReadCommand : public Command
{
    Q_DECLARE_TR_FUNCTIONS(MemoryReadCommand)

public:
    MemoryReadCommand();
    ~MemoryReadCommand() override;

    QString name() const override { return QStringLiteral("read"); }
    QString syntax() const override { return QStringLiteral("ADDR LENGTH [-o FILE]"); }
    QString summary() const override;
    QList<Example> examples() const override;
    QString details() const override;
    QList<QCommandLineOption> options() const override;
    bool prepare(const CommandInput &input, TargetJob &job, QString *error) override;
    int keep(const TargetResult &result, QString *error) override;
    QStringList resultLines(const TargetResult &result) const override;
    QJsonObject resultFields(const TargetResult &result) const override;

    // The file a port's bytes go to: FILE itself for one port; with several, FILE with the
    // port's name before its extension (dump.bin from /dev/ttyUSB0: dump.ttyUSB0.bin). Ports
    // whose names end alike in different folders (a/port, b/port) are named by their whole path,
    // its separators as underscores (dump.a_port.bin).
    static QString outputFileFor(const QString &file, const QString &port,
                                 const QStringList &ports);

    // FILE naming standard output.
    static bool isStandardOutput(const QString &file) { return file == QLatin1String("-"); }

private:
    // Opens the files of -o (or takes standard output); false with the reason when one cannot be
    // written.
    bool openOutputs(const CommandInput &input, QString *error);

    quint32 address = 0;
    quint32 length = 0; // bytes
    QString outputFile;
    QStringList ports;
    // Every port's file, opened before anything is sent; or standard output.
    QMap<QString, std::shared_ptr<OutputFile>> outputs;
    QIODevice *standardOutput = nullptr;
};
