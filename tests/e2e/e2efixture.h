#pragma once

#include "app/bootldrtool.h"
#include "sim/simport.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class QDialog;
class QProgressBar;
class SpinImage;

// The real main window, offscreen, talking over its real link and a pseudo-terminal to the
// virtual target; with helpers to find its widgets, follow its status lines, answer its modal
// dialogs and read the requests the target saw.
class E2eFixture : public QObject
{
    Q_OBJECT

public:
    // How a modal dialog is answered.
    enum class DialogAnswer { Accept, Reject };

    // What became of one answerNextDialog call.
    struct AnsweredDialog {
        bool answered = false; // a modal dialog appeared and was answered
        QString className;     // its class, e.g. "UartSetting"
        QString objectName;
    };

    static constexpr int DefaultWaitMs = 20000; // generous: the machine may be busy

    // Starts the target (with these faults and, optionally, line timing) and a window that
    // lists the target's port and has it chosen. Settings go to a directory of the fixture's own.
    explicit E2eFixture(const SimFaults &faults = SimFaults(), bool lineEmulation = false);
    ~E2eFixture() override;

    // False when the target or the window could not be set up; failure() says why.
    bool isReady() const { return failureText.isEmpty(); }
    QString failure() const { return failureText; }

    BootldrTool &window() const { return *tool; }
    TaskEngine *engine() const { return tool->taskEngine(); }
    SimPort &target() { return sim; }
    QString portPath() const { return sim.slavePath(); }

    // A widget of the window by object name; null (and a warning) when there is none.
    template <typename T = QWidget> T *widget(const QString &name) const
    {
        T *found = tool->findChild<T *>(name);
        if (!found)
            qWarning("the window has no %s", qPrintable(name));
        return found;
    }
    QProgressBar *progressBar() const;
    SpinImage *indicator() const;
    // Times the progress bar was shown since construction or clearMessages().
    int progressShowCount() const { return progressShows; }

    // Replaces the text of a line edit as if typed (the edit's textEdited signals fire).
    void typeInto(const QString &lineEdit, const QString &text) const;
    // Clicks a button of the window by object name.
    void click(const QString &button) const;

    // A line of a run under way: connecting, connected, or the run's progress in bytes.
    static bool isRunningLine(const QString &line);
    static bool isProgressLine(const QString &line);
    // The beginning of a progress line: the phase's word and the bytes ("烧录 2.0/4.9 KiB").
    static QString progressPrefix(const QString &phase, qint64 done, qint64 total);

    // Status lines shown (the window's showMessage), oldest first, since construction or
    // clearMessages().
    QStringList messages() const { return statusLines; }
    void clearMessages();
    // True once text has been shown `count` times since the last clear; false after timeoutMs.
    bool waitForMessage(const QString &text, int count = 1, int timeoutMs = DefaultWaitMs);

    // What the target saw: the request frames (or dropped bytes) of every exchange, in order;
    // requests() leaves out the barrier reads that follow a run's handshake.
    QList<QByteArray> allRequests() const;
    QList<QByteArray> requests() const;
    QList<SimExchange> exchanges() const { return sim.exchanges(); }
    // True once the target has recorded count exchanges; false after timeoutMs.
    bool waitForRequests(int count, int timeoutMs = DefaultWaitMs);

    // The indicator as drawn now, and as it is drawn with one of its state images at rotation 0
    // (":/connecting.svg", ":/connected.svg", ":/disconnected.svg").
    QImage indicatorImage() const;
    QImage indicatorImage(const QString &stateImage) const;

    // Answers the next modal dialog: polls from the event loop until one is active, runs fill on
    // it (to set its fields), then clicks its okBtn or cancelBtn (accept() or reject() when it
    // has none). Call it before the click that opens the dialog; check the result afterwards.
    // Gives up after timeoutMs, leaving answered false.
    static std::shared_ptr<const AnsweredDialog>
    answerNextDialog(DialogAnswer answer, std::function<void(QDialog *)> fill = {},
                     int timeoutMs = DefaultWaitMs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fail(const QString &text);

    QTemporaryDir settingsDir;
    SimPort sim;
    QByteArray savedPorts; // BOOTLDR_PORTS before the fixture, restored after it
    bool hadPorts = false;
    std::unique_ptr<BootldrTool> tool; // after sim: closed before the target goes away
    QStringList statusLines;
    int progressShows = 0;
    QString failureText;
};
