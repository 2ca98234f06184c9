#pragma once

#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class Command;

// bootldr's command line: global options, then a command with its arguments and options, parsed
// by QCommandLineParser in two passes. The first pass takes the global options up to the
// command's name; the second takes the global and the command's options anywhere around the
// command's arguments. Also the help texts.
class CommandLine
{
public:
    enum class Action {
        Run,     // run command() with its arguments
        Help,    // print helpText()
        Version, // print the version
        Error,   // print errorText(): bad usage
    };

    explicit CommandLine(const QList<Command *> &commands);
    ~CommandLine();

    // arguments[0] is the program.
    Action parse(const QStringList &arguments);

    QString errorText() const { return error; }
    // The help of the command given, or the general one.
    QString helpText() const;
    static QString exitCodeText();

    Command *command() const { return chosen; }
    QStringList commandArguments() const { return arguments; }
    // The command's options (and the global ones); valid after Run.
    const QCommandLineParser &parser() const { return *full; }

    QStringList ports() const;
    QString baud() const;
    bool trace() const;
    bool json() const { return jsonRequested; }
    bool quiet() const;

private:
    static QList<QCommandLineOption> globalOptions();
    QString generalHelp() const;
    QString commandHelp() const;

    QList<Command *> commands;
    Command *chosen = nullptr;
    std::unique_ptr<QCommandLineParser> full;
    QStringList arguments;
    QString error;
    bool jsonRequested = false;
};
