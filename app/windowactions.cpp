/*
 * Builds the window's actions once, in the constructor, and shares them between the job button's
 * menu and the image list. Job and list actions go straight to their objects, while programming,
 * erasing and reading go through clickFor(), which presses the real button so that a shortcut is
 * held to the button's own enabled state. The log and station actions only emit signals for others
 * to handle.
 */
#include "app/windowactions.h"

#include "ui_bootldrtool.h"

#include "app/imagelist.h"
#include "app/jobfiles.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

WindowActions::WindowActions(Ui::BootldrTool *ui, JobFiles *jobs, ImageList *list, QWidget *window,
                             std::function<void()> refuseBusy)
    : QObject(window), window(window), refuseBusy(std::move(refuseBusy))
{
    // Adding the action to the window is what makes its shortcut work without the menu being open.
    // The clear and station actions have no shortcut and so are made without this helper.
    auto action = [window](const QString &text, const QKeySequence &keys, const char *name) {
        auto *made = new QAction(text, window);
        made->setObjectName(QLatin1String(name));
        made->setShortcut(keys);
        made->setShortcutContext(Qt::WindowShortcut);
        window->addAction(made);
        return made;
    };
    QAction *open = action(tr("打开作业…"), QKeySequence(Qt::CTRL | Qt::Key_O), "openJobAction");
    connect(open, &QAction::triggered, jobs, &JobFiles::askAndOpenJob);
    QAction *save = action(tr("保存作业…"), QKeySequence(Qt::CTRL | Qt::Key_S), "saveJobAction");
    connect(save, &QAction::triggered, jobs, &JobFiles::askAndSaveJob);
    auto *clear = new QAction(tr("清空列表"), window);
    clear->setObjectName(QStringLiteral("clearListAction"));
    connect(clear, &QAction::triggered, list, &ImageList::clearList);
    QAction *program = action(tr("烧录"), QKeySequence(Qt::Key_F5), "programAction");
    // The button is looked up in ui when the action fires, so ui must outlive these connections.
    connect(program, &QAction::triggered, this, [this, ui] { clickFor(ui->binWriteBtn); });
    QAction *erase = action(tr("擦除…"), QKeySequence(Qt::CTRL | Qt::Key_E), "eraseAction");
    connect(erase, &QAction::triggered, this, [this, ui] { clickFor(ui->binEraseBtn); });
    QAction *read = action(tr("读取寄存器"), QKeySequence(Qt::CTRL | Qt::Key_R), "readAction");
    connect(read, &QAction::triggered, this, [this, ui] { clickFor(ui->regReadBtn); });
    log = action(tr("运行日志"), QKeySequence(Qt::CTRL | Qt::Key_L), "logAction");
    log->setCheckable(true);
    // toggled also fires when code changes the check state, so logToggled follows setChecked() as
    // well as the user.
    connect(log, &QAction::toggled, this, &WindowActions::logToggled);

    auto *station = new QAction(tr("工位…"), window);
    station->setObjectName(QStringLiteral("stationAction"));
    connect(station, &QAction::triggered, this, &WindowActions::stationRequested);

    auto *menu = new QMenu(window);
    menu->addActions({open, save, clear});
    menu->addSeparator();
    menu->addAction(station);
    menu->addSeparator();
    menu->addActions({program, erase, read});
    menu->addSeparator();
    menu->addAction(log);
    // setMenu() does not take ownership; the menu is freed by its parent, the window.
    ui->jobBtn->setMenu(menu);
    list->setListActions({open, save, clear});

    // Each shortcut where the pointer finds its button too.
    ui->jobBtn->setToolTip(tr("作业文件（.bljob）：镜像列表和选项，供 bootldr run 使用；"
                              "打开 Ctrl+O，保存 Ctrl+S"));
    ui->binWriteBtn->setToolTip(tr("烧录列表中的所有镜像（F5）"));
    ui->binEraseBtn->setToolTip(tr("擦除 Flash（Ctrl+E）"));
    ui->regReadBtn->setToolTip(tr("读取寄存器（Ctrl+R）"));
}

void WindowActions::clickFor(QAbstractButton *button)
{
    // click() on a disabled button does nothing, silently, so this case is reported first, even
    // when the button is hidden too.
    if (!button->isEnabled()) {
        refuseBusy();
        return;
    }
    // Visibility is judged relative to the window, so a button on a hidden page fails here even
    // though it is enabled.
    if (!button->isVisibleTo(window)) {
        // The erase button is the Flash tab's.
        emit showMessage(tr("请先选择 Flash"));
        return;
    }
    button->click();
}
