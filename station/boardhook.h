#pragma once

#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTimer>

// The operator's own command run after a board's record is written (--on-pass, --on-fail: a
// label printer, a lamp, a test step), through the system's shell. The board's data goes into
// the command's environment alone, never into its text, so no value can change what it does.
// It runs beside the event loop (nothing waits for it), its output is said line by line, and
// it is killed when it outlasts its time limit; a command that fails is warned of, nothing more.
class BoardHook : public QObject
{
    Q_OBJECT

public:
    static constexpr int LimitMs = 60000; // longest a hook may run before it is killed

    // The board a hook is run for, as its environment tells it.
    struct Board {
        QString port;
        QString usbSerial;
        QString serialNumber;
        QString outcome; // bootldr's name for how the run ended ("completed", ...)
        int exitCode = 0;
        QString message;
        QByteArray record; // the record as the JSON-lines report holds it, without its newline
    };

    // base plus the board's BOOTLDR_PORT, BOOTLDR_USB_SERIAL, BOOTLDR_SERIAL_NUMBER,
    // BOOTLDR_OUTCOME, BOOTLDR_EXIT_CODE, BOOTLDR_MESSAGE and BOOTLDR_RECORD.
    static QProcessEnvironment environment(const QProcessEnvironment &base, const Board &board);

    // name: how warnings name the hook (its option); command: as the operator wrote it.
    BoardHook(const QString &name, const QString &command, const QProcessEnvironment &environment,
              int limitMs = LimitMs, QObject *parent = nullptr);
    ~BoardHook() override;

    void start();
    bool isFinished() const { return done; }

signals:
    void said(const QString &line);
    void warned(const QString &text);
    void finished();

private:
    void readOutput(bool all);
    void end();

    QString hookName;
    QString command;
    QProcess process;
    QTimer limit;
    int limitMs;
    QByteArray pending; // output short of a whole line
    bool timedOut = false;
    bool done = false;
};
