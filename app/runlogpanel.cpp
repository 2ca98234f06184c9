/*
 * Shows either the run log or the frame trace of the last run in one text view, and copies, saves
 * and clears them. Log lines arrive through addRun and addEvent and are kept even while the trace
 * tab is shown; trace events are collected between startTrace and addRun. Changing tabs goes
 * through refill, which rebuilds the view, and a trace is put in slice by slice from a timer.
 * traceShown tells what the view holds, traceRunning whether a run is collecting, and filling is
 * set only while a trace is still being put in.
 */
#include "app/runlogpanel.h"

#include "engine/taskengine.h"
#include "operations/outputfile.h"
#include "operations/runsummary.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace
{

// Whether frame traces are recorded for the log.
const QString TraceKey = QStringLiteral("RunLogTrace");

} // namespace

RunLogPanel::RunLogPanel(QSettings &settings, QWidget *parent)
    : QWidget(parent), settings(settings), logTab(new QPushButton(this)),
      traceTab(new QPushButton(this)), traceCheck(new QCheckBox(this)),
      text(new QPlainTextEdit(this)), fillTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("runLogPanel"));
    setAccessibleName(tr("运行日志"));
    toggle = new QPushButton(tr("日志"), this);
    toggle->setObjectName(QStringLiteral("logBtn"));
    toggle->setCheckable(true);
    toggle->setAccessibleName(tr("运行日志"));
    toggle->setToolTip(tr("显示或隐藏运行日志（Ctrl+L）"));
    // Fixed because setShown grows the window by exactly this height.
    setFixedHeight(PanelHeight);
    // window() is asked when the dialog opens, so the dialog belongs to the top-level window the
    // panel is in by then.
    askSavePath = [this](const QString &caption, const QString &dir, const QString &filter) {
        return QFileDialog::getSaveFileName(window(), caption, dir, filter);
    };

    // Two tabs like the memory tabs: the log, and the trace of the last run.
    logTab->setObjectName(QStringLiteral("logTab"));
    logTab->setText(tr("运行记录"));
    traceTab->setObjectName(QStringLiteral("traceTab"));
    traceTab->setText(tr("帧跟踪"));
    traceTab->setToolTip(tr("上次运行的帧跟踪，与 bootldr --trace 相同；不显示密钥加密的数据"));
    for (QPushButton *tab : {logTab, traceTab}) {
        tab->setCheckable(true);
        tab->setProperty("tab", true);
    }
    logTab->setProperty("left", true);
    traceTab->setProperty("right", true);
    logTab->setChecked(true);
    // One of the two is chosen, by a click or by an assistive tool's toggle.
    auto *tabs = new QButtonGroup(this);
    tabs->setExclusive(true);
    tabs->addButton(logTab);
    tabs->addButton(traceTab);
    // Watching one tab is enough, as the exclusive group toggles it both ways. The comparison
    // stops the signal that showTrace itself causes by checking a tab, which would fill the view a
    // second time.
    connect(traceTab, &QPushButton::toggled, this, [this](bool on) {
        if (on != traceShown)
            showTrace(on);
    });

    traceCheck->setObjectName(QStringLiteral("traceCheck"));
    traceCheck->setText(tr("记录帧跟踪"));
    traceCheck->setToolTip(tr("记录以后每次运行的帧，供“帧跟踪”查看和保存"));
    connect(traceCheck, &QCheckBox::toggled, this, &RunLogPanel::traceWantedChanged);

    auto *copyBtn = new QPushButton(tr("复制"), this);
    copyBtn->setObjectName(QStringLiteral("logCopyBtn"));
    copyBtn->setToolTip(tr("复制选中的行；未选中时复制全部"));
    connect(copyBtn, &QPushButton::clicked, this, &RunLogPanel::copyAll);
    auto *saveBtn = new QPushButton(tr("保存日志…"), this);
    saveBtn->setObjectName(QStringLiteral("logSaveBtn"));
    connect(saveBtn, &QPushButton::clicked, this, &RunLogPanel::askAndSave);
    auto *clearBtn = new QPushButton(tr("清空"), this);
    clearBtn->setObjectName(QStringLiteral("logClearBtn"));
    connect(clearBtn, &QPushButton::clicked, this, &RunLogPanel::clearLog);
    for (QPushButton *button : {copyBtn, saveBtn, clearBtn})
        button->setProperty("small", true);

    text->setObjectName(QStringLiteral("logText"));
    text->setAccessibleName(tr("运行日志"));
    text->setReadOnly(true);
    // The log's lines wrap; a trace's long lines of bytes scroll instead.
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Gives the view the log's own line limit; past it QPlainTextEdit drops blocks from the top.
    // appendLines starts a block for each line, so blocks and lines count alike.
    text->setMaximumBlockCount(runLog.maxLines());
    // Selectable and copyable from the keyboard too.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // One timeout runs one slice; fillSlice starts the timer again while lines are left.
    fillTimer->setSingleShot(true);
    connect(fillTimer, &QTimer::timeout, this, &RunLogPanel::fillSlice);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(logTab);
    row->addWidget(traceTab);
    row->addSpacing(12);
    row->addWidget(traceCheck);
    row->addStretch(1);
    row->addWidget(copyBtn);
    row->addSpacing(6);
    row->addWidget(saveBtn);
    row->addSpacing(6);
    row->addWidget(clearBtn);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(6);
    layout->addLayout(row);
    layout->addWidget(text, 1);
}

// Shows or hides the panel and resizes the window to match, so that the rest of the window keeps
// its height. spacing is the layout gap that appears along with the panel.
void RunLogPanel::setShown(bool on, int spacing)
{
    QWidget *top = window();
    // isVisibleTo() answers correctly even while the window itself is not on screen. Returning
    // here also keeps a repeated call from storing a height that already includes the panel.
    if (on == isVisibleTo(top))
        return;
    if (on)
        windowHeightWithout = top->height();
    setVisible(on);
    // The window's least size follows the panel at once, not on a later pass.
    for (QWidget *holder : {parentWidget(), top})
        if (holder && holder->layout())
            holder->layout()->activate();
    int height = on ? windowHeightWithout + PanelHeight + spacing : windowHeightWithout;
    // Limited to the screen, but never below the height before: with 1000 pixels available, a
    // window of 900 that would grow to 1100 stops at 1000, while one that was already 1050 high
    // stays at 1050.
    if (const QScreen *screen = top->screen(); on && screen)
        height = qMin(height, qMax(windowHeightWithout, screen->availableGeometry().height()));
    top->resize(top->width(), height);
}

// Connects the panel to the engine for good. Meant to be called once per engine, as a second call
// would connect everything again and log each event twice.
void RunLogPanel::follow(TaskEngine *engine)
{
    // Set before the connection below exists, so reading the setting does not write it back. That
    // is why the engine is told directly on the next line.
    setTraceWanted(settings.value(TraceKey, false).toBool());
    engine->setTracing(traceWanted());
    connect(this, &RunLogPanel::traceWantedChanged, engine, [this, engine](bool on) {
        settings.setValue(TraceKey, on);
        engine->setTracing(on);
    });
    connect(engine, &TaskEngine::traced, this, &RunLogPanel::addTraceEvent);
    connect(
        engine, &TaskEngine::retrying, this,
        [this](int frame, const QString &cause, int attempt, int limit) {
            // Frames are counted from 0 in the signal and from 1 in the log: frame 0 is shown as
            // 1.
            addEvent(
                tr("重试 %1/%2：%3（第 %4 帧）").arg(attempt).arg(limit).arg(cause).arg(frame + 1));
        });
    connect(engine, &TaskEngine::baudSwitched, this,
            [this](qint32 baud) { addEvent(tr("目标的波特率已切换为 %1").arg(baud)); });
}

// Ends the collecting that startTrace began and logs the run's summary and image lines, stamped
// with the run's start, not with the present time.
void RunLogPanel::addRun(const RunRecord &record)
{
    const QStringList added = runLog.addStamped(
        record.started, QStringList{RunSummary::logLine(record)} + RunSummary::imageLines(record));
    // Cleared before refill, which would otherwise still show the notice of a run under way
    // instead of the finished trace.
    traceRunning = false;
    if (traceShown)
        refill();
    else
        appendLines(added);
}

void RunLogPanel::addEvent(const QString &line)
{
    const QStringList added = runLog.add(QDateTime::currentDateTime(), line);
    // While the trace is shown the line is only stored; refill brings it in when the log tab is
    // chosen again.
    if (!traceShown)
        appendLines(added);
}

void RunLogPanel::appendLines(const QStringList &lines)
{
    // At the end whatever is selected, following it only when it was at the end already.
    QScrollBar *bar = text->verticalScrollBar();
    // Read before inserting, because new lines raise the maximum and the view would no longer seem
    // to be at the end.
    const bool atEnd = bar->value() == bar->maximum();
    // A cursor of its own leaves the view's cursor, and so the user's selection, alone.
    QTextCursor end(text->document());
    end.movePosition(QTextCursor::End);
    for (const QString &line : lines) {
        // The break goes before a line and not after it, so the view never ends in an empty line
        // of its own making.
        if (!text->document()->isEmpty())
            end.insertBlock();
        end.insertText(line);
    }
    if (atEnd)
        bar->setValue(bar->maximum());
}

bool RunLogPanel::traceWanted() const
{
    return traceCheck->isChecked();
}

void RunLogPanel::setTraceWanted(bool on)
{
    // A real change emits toggled and so traceWantedChanged, which stores the setting and switches
    // the engine once follow has run; setting the same state again does nothing.
    traceCheck->setChecked(on);
}

// To be called before the run's first event, since addTraceEvent drops events until then. If an
// older trace is still being put in, refill drops its reader within this same call, before the
// timer can read on in the restarted trace.
void RunLogPanel::startTrace(qint64 startNs, bool keyed)
{
    trace.start(startNs, keyed);
    traceRunning = true;
    if (traceShown)
        refill();
}

void RunLogPanel::addTraceEvent(const LinkEvent &event)
{
    // Kept only for a run this window started while traces are wanted.
    if (traceRunning && traceWanted())
        trace.add(event);
}

void RunLogPanel::showTrace(bool on)
{
    // Set before the tab is checked, so that the toggled handler finds nothing to do and refill
    // runs once.
    traceShown = on;
    (on ? traceTab : logTab)->setChecked(true);
    refill();
}

void RunLogPanel::refill()
{
    // The pending slice and its reader go first, or lines of the old trace would land in the new
    // contents.
    fillTimer->stop();
    filling.reset();
    text->clear();
    text->setLineWrapMode(traceShown ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    if (!traceShown) {
        appendLines(runLog.lines());
        return;
    }
    if (traceRunning)
        appendLines({tr("（运行中：结束后显示本次运行的帧跟踪）")});
    else if (trace.isEmpty())
        appendLines({traceWanted()
                         ? tr("（还没有记录帧跟踪的运行）")
                         : tr("（未记录帧跟踪：勾选“记录帧跟踪”后，下次运行的帧会显示在这里）")});
    else {
        filling = std::make_unique<RunTrace::Reader>(trace);
        // The first slice goes in at once, so a short trace is complete when refill returns and
        // never waits for the timer.
        fillSlice();
    }
}

void RunLogPanel::fillSlice()
{
    // A long trace is decoded and put in over several passes of the event loop, so that the
    // window never stalls: a download's lines are a few KiB each.
    if (!filling)
        return;
    QElapsedTimer clock;
    clock.start();
    while (!filling->atEnd()) {
        QStringList lines;
        qsizetype chars = 0;
        // Lines are gathered up to SliceChars and inserted together. The size is checked before a
        // line is added, so even a line longer than the limit gets through whole.
        while (!filling->atEnd() && chars < SliceChars) {
            lines << filling->next();
            chars += lines.last().size();
        }
        appendLines(lines);
        // Checked only after a batch went in, so each pass makes progress however slow the
        // insertion is.
        if (clock.elapsed() >= SliceBudgetMs)
            break;
    }
    if (!filling->atEnd()) {
        // A zero timeout lets the event loop handle waiting input and painting before the next
        // slice.
        fillTimer->start(0);
        return;
    }
    filling.reset();
}

bool RunLogPanel::isFilling() const
{
    return filling != nullptr;
}

QString RunLogPanel::shownText() const
{
    return text->toPlainText();
}

void RunLogPanel::copyAll()
{
    const QString selected = text->textCursor().selectedText();
    if (!selected.isEmpty()) {
        // Qt marks the line breaks of a selection with the paragraph separator.
        QApplication::clipboard()->setText(
            QString(selected).replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
        return;
    }
    // While slices are still being put in, the view holds just part of the trace, so the text is
    // taken from the trace itself.
    QApplication::clipboard()->setText(traceShown && filling ? trace.lines().join('\n')
                                                             : text->toPlainText());
}

void RunLogPanel::askAndSave()
{
    // The time stamp makes names sort by time and has no colons, which Windows does not allow in
    // file names.
    const QString name =
        QStringLiteral("bootldr-%1.log")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    const QString path = askSavePath(tr("保存日志"), QDir::home().filePath(name),
                                     tr("日志文件 (*.log *.txt);;All Files(*)"));
    // An empty path means the dialog was cancelled; nothing is written or reported.
    if (!path.isEmpty())
        saveTo(path);
}

// Writes the whole log and, if there is one, the whole trace, whichever tab is shown. The outcome
// is both returned and told through showMessage.
bool RunLogPanel::saveTo(const QString &path)
{
    QString all = runLog.text();
    if (!trace.isEmpty()) {
        all += QLatin1Char('\n') + tr("帧跟踪（上次运行）：") + QLatin1Char('\n');
        for (const QString &line : trace.lines())
            all += line + QLatin1Char('\n');
    }
    // Every byte checked: a full disk is an error, never a short log.
    OutputFile file(path);
    // write() runs only if open() succeeded; errorString() below covers a failure of either.
    if (file.open() && file.write(all.toUtf8())) {
        emit showMessage(tr("日志已保存：%1").arg(QDir::toNativeSeparators(path)));
        return true;
    }
    emit showMessage(
        tr("无法保存日志 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return false;
}

// Empties the log alone: the trace is kept, and a trace on view stays as it is.
void RunLogPanel::clearLog()
{
    runLog.clear();
    if (!traceShown)
        refill();
}
