#pragma once

#include <QObject>

#include <functional>

class ImageList;
class JobFiles;
class QAbstractButton;
class QAction;
class QWidget;

namespace Ui
{
class BootldrTool;
}

// The main window's shortcuts and its Job menu, which names them: F5 programs, Ctrl+E erases,
// Ctrl+R reads the register, Ctrl+L shows the run log, Ctrl+O and Ctrl+S open and save jobs;
// and the list's clearing. The buttons' tooltips name their shortcuts too. The actions belong to
// the window, so that the shortcuts work wherever the focus is in it.
class WindowActions : public QObject
{
    Q_OBJECT

public:
    // refuseBusy: says that a run is under way, for a shortcut whose button is disabled by it.
    WindowActions(Ui::BootldrTool *form, JobFiles *jobs, ImageList *list, QWidget *window,
                  std::function<void()> refuseBusy);

    // The checkable action of the run log (Ctrl+L).
    QAction *logAction() const { return log; }

signals:
    void showMessage(QString text);
    void logToggled(bool shown);
    // "工位…": a job run as a station, one tile per socket.
    void stationRequested();

private:
    // Clicks button for its shortcut when it may be clicked now.
    void clickFor(QAbstractButton *button);

    QWidget *window = nullptr;
    QAction *log = nullptr;
    std::function<void()> refuseBusy;
};
