#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class Command;

// bootldr's command line: global options, then a command with its arguments and options, parsed
// by QCommandLineParser in two passes. The first pass takes the global options up to the
// command's name; the second takes the global and the command's options anywhere around the
// command's arguments; "help COMMAND" stands for "COMMAND --help". Also the usage (bootldr alone)
// and the help texts, which the manual page is made from too.
class CommandLine
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

public:
    enum class Action {
        Run,     // run command() with its arguments
        Help,    // print helpText()
        Version, // print the version
        Usage,   // no command given: print usageText() (exit code 2)
        Error,   // print errorText(): bad usage
    };

    // What has to be known before the texts can be made: the language asked for and whether the
    // output is JSON, taken from anywhere before "--".
    struct Early {
        std::optional<QString> language; // the value of --lang
        bool json = false;
    };
    static Early scan(const QStringList &arguments);

    explicit CommandLine(const QList<Command *> &commands);
    ~CommandLine();

    // arguments[0] is the program.
    Action parse(const QStringList &arguments);

    QString errorText() const { return error; }
    // The help of the command given (COMMAND --help, help COMMAND), or the general one.
    QString helpText() const;
    // The usage line, the commands and where to read more, for bootldr alone.
    QString usageText() const;

    Command *command() const { return chosen; }
    QStringList commandArguments() const { return arguments; }
    // The command's options (and the global ones); valid after Run.
    const QCommandLineParser &parser() const { return *full; }

    QStringList ports() const;
    QString baud() const;
    // The modem-line sequences (--before, --after) as given; empty when not given.
    QString linesBefore() const;
    QString linesAfter() const;
    bool trace() const;
    bool json() const { return jsonRequested; }
    bool quiet() const;
    QString retries() const; // the value of --retries; empty when not given

    // The pieces of the help texts, for the manual page as well.
    static QList<QCommandLineOption> globalOptions();
    // One line each: the code and what it means.
    static QList<QPair<int, QString>> exitCodes();
    // What the exit code of several ports is.
    static QString severalPortsExitText();
    // One line each: the variable and what it gives.
    static QList<QPair<QString, QString>> environment();
    static QString description();
    static QString numbersText();

    // The help text's way of listing options: names and value, then the description, wrapped.
    static QString optionsText(const QList<QCommandLineOption> &options);

private:
    static QString exitCodesText();
    QString commandList() const;
    QString generalHelp() const;
    QString commandHelp() const;

    QList<Command *> commands;
    Command *chosen = nullptr;
    std::unique_ptr<QCommandLineParser> full;
    QStringList arguments;
    QString error;
    bool jsonRequested = false;
};
