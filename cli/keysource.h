#pragma once

#include <QCommandLineOption>
#include <QCoreApplication>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QtGlobal>

#include <optional>

class QCommandLineParser;

// The XOR key of a download: --key HEX, --key-file FILE or the environment variable BOOTLDR_KEY,
// in that order, each one to eight hexadecimal digits with or without 0x (the window's key
// rules). A key on the command line can be read by every user of the machine in the process
// list; the file and the variable cannot. No text of this class ever holds the key.
class KeySource
{
    Q_DECLARE_TR_FUNCTIONS(KeySource)

public:
    static constexpr const char *Variable = "BOOTLDR_KEY";

    static QList<QCommandLineOption> options();

    // The key in force, 0 when none is given; none (and the reason) for a bad key, a missing key
    // file, or both options at once.
    static std::optional<quint32> read(const QCommandLineParser &parser,
                                       const QProcessEnvironment &environment, QString *error);
};
