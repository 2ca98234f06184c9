#pragma once

#include <QObject>
#include <QPointer>

class QMessageBox;
class QWidget;
class RunPresenter;

// Asks before the main window closes during a run: stop after the frame in flight and close, or
// keep running. A target is never left half written without a word.
class CloseGuard : public QObject
{
    Q_OBJECT

public:
    CloseGuard(RunPresenter *presenter, QWidget *window);

    // True when the window may close now (no run under way); otherwise the question is put (or
    // raised, when it is open already) and the answer comes as stopAndClose.
    bool allowsClose();

signals:
    // The user chose to stop the run and close the window.
    void stopAndClose();

private:
    void ask();

    RunPresenter *presenter = nullptr;
    QWidget *window = nullptr;
    QPointer<QMessageBox> question;
};
