#include "app/runpresenter.h"

#include "app/progressbar.h"
#include "app/spinimage.h"
#include "operations/runsummary.h"

#include <QImage>
#include <QKeySequence>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>

#include <limits>

namespace
{

const QString FailedChunkStyle = QStringLiteral("QProgressBar::chunk { background: #f82020; }");
// A stopped run's bar stays where it stopped, in grey: nothing failed.
const QString StoppedChunkStyle = QStringLiteral("QProgressBar::chunk { background: #a0a0a0; }");

QPixmap stateImage(const QString &path)
{
    return QPixmap::fromImage(QImage(path));
}

bool isFailure(RunOutcome outcome)
{
    return outcome != RunOutcome::Completed && outcome != RunOutcome::Cancelled;
}

} // namespace

RunPresenter::RunPresenter(TaskEngine *engine, QStatusBar *statusBar, QWidget *window)
    : QObject(window), engine(engine), progressBar(new ProgressBar),
      spinImage(new SpinImage(nullptr, IndicatorPeriod)), stopBtn(new QPushButton)
{
    progressBar->hide();
    statusBar->addPermanentWidget(progressBar, 0);
    progressBar->setAccessibleName(tr("进度"));
    // Beside the progress bar, for every kind of run; never in place of the button that
    // started it, where a double click would stop the run it just started.
    stopBtn->setObjectName(QStringLiteral("stopBtn"));
    stopBtn->setText(tr("停止"));
    stopBtn->setToolTip(tr("在当前帧之后停止任务（Esc）"));
    stopBtn->setFocusPolicy(Qt::NoFocus);
    stopBtn->hide();
    statusBar->addPermanentWidget(stopBtn, 0);
    connect(stopBtn, &QPushButton::clicked, this, &RunPresenter::requestCancel);
    escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape->setContext(Qt::WindowShortcut);
    escape->setEnabled(false);
    connect(escape, &QShortcut::activated, this, &RunPresenter::requestCancel);

    spinImage->setAccessibleName(tr("连接状态"));
    showState(Shown::Neutral);

    connect(engine, &TaskEngine::indicatorChanged, this, &RunPresenter::showIndicator);
    connect(engine, &TaskEngine::progressStarted, this, &RunPresenter::onProgressStarted);
    connect(engine, &TaskEngine::progressChanged, this, &RunPresenter::showProgress);
    connect(engine, &TaskEngine::progressFinished, progressBar, &QWidget::hide);
    connect(engine, &TaskEngine::progressFailed, this, &RunPresenter::onProgressFailed);
    connect(engine, &TaskEngine::retrying, this, [this] {
        if (!records.isEmpty())
            ++records.first().retries;
    });
    connect(engine, &TaskEngine::runFinished, this,
            [this](RunOutcome outcome, const QString &text) { onRunEnded(outcome, text, false); });
    connect(engine, &TaskEngine::runRefused, this,
            [this](const QString &text) { onRunEnded(RunOutcome::PortError, text, true); });
}

void RunPresenter::setBusyControls(const QList<QWidget *> &controls)
{
    busyControls.clear();
    for (QWidget *control : controls)
        busyControls << control;
    updateBusy();
}

void RunPresenter::runStarting(const TaskRun &run, const RunRecord &record)
{
    meter = ProgressMeter(run.frames, run.readBacks);
    meterFrames = run.frames.size();
    measuring = false;
    cancelAsked = false;
    doneFrames = 0;
    bytesInFlight = 0;
    runBaud = run.baud;
    runClock.start();
    RunRecord started = record;
    started.port = run.portName;
    started.baud = run.baud;
    started.totalBytes = meter.totalBytes();
    records.append(started);
    updateBusy();
}

void RunPresenter::setPreparing(bool on)
{
    preparing = on;
    if (on)
        cancelAsked = false;
    updateBusy();
}

QString RunPresenter::progressSoFar() const
{
    if (!measuring || meter.totalBytes() == 0)
        return QString();
    const ProgressSnapshot s = meter.at(doneFrames, bytesInFlight);
    return RunSummary::phaseWord(s.phase) + QLatin1Char(' ') +
           RunSummary::bytesText(s.doneBytes, s.totalBytes);
}

void RunPresenter::onProgressStarted(int total)
{
    // The engine may also run frames that this window did not hand over (tests, benchmarks):
    // those show in frames.
    measuring = !records.isEmpty() && total == meterFrames;
    doneFrames = 0;
    bytesInFlight = 0;
    // A stop asked for before the engine took the run up: the engine starts a run afresh.
    if (cancelAsked)
        engine->cancel();
    setBarRange(measuring && meter.totalBytes() > 0 ? meter.totalBytes() : total);
    setBarValue(0);
    // Every run starts neutral, whatever the one before left.
    progressBar->setStyleSheet(QString());
    progressBar->setVisible(total > 1);
}

void RunPresenter::showProgress(int done, qint64 inFlight)
{
    doneFrames = done;
    bytesInFlight = inFlight;
    if (!measuring || meter.totalBytes() == 0) {
        setBarValue(done);
        return;
    }
    const ProgressSnapshot s = meter.at(done, inFlight);
    setBarValue(s.doneBytes);
    // A run of one long frame (a memory read) shows its bar once its answer is arriving.
    if (inFlight > 0 && progressBar->isHidden()) {
        progressBar->setStyleSheet(QString());
        progressBar->show();
    }
    // Once a stop is asked for, its line stays until the run has ended.
    if (!cancelAsked && (meter.worthShowing() || inFlight > 0))
        emit showMessage(RunSummary::progressText(s));
}

void RunPresenter::setBarRange(qint64 total)
{
    const qint64 most = std::numeric_limits<int>::max();
    barScale = int(qMax<qint64>(1, (total + most - 1) / most));
    progressBar->setRange(0, int(total / barScale));
}

void RunPresenter::setBarValue(qint64 done)
{
    progressBar->setValue(int(done / barScale));
}

void RunPresenter::onProgressFailed()
{
    progressBar->setStyleSheet(cancelAsked ? StoppedChunkStyle : FailedChunkStyle);
}

void RunPresenter::onRunEnded(RunOutcome outcome, const QString &text, bool refused)
{
    if (records.isEmpty())
        return; // a run this window did not start
    // A refusal is of the run started last; an end, of the oldest one.
    RunRecord record = refused ? records.takeLast() : records.takeFirst();
    record.outcome = outcome;
    record.reason = text;
    record.seconds = runClock.isValid() ? runClock.nsecsElapsed() / 1e9 : 0;
    if (!refused && measuring && meter.totalBytes() > 0) {
        const ProgressSnapshot s =
            meter.at(outcome == RunOutcome::Completed ? meterFrames : doneFrames);
        record.doneBytes = s.doneBytes;
        record.bytesPerSecond = meter.clockStarted() ? s.bytesPerSecond : 0;
        if (outcome == RunOutcome::Cancelled && meter.clockStarted()) {
            record.reason = RunSummary::cancelledText(s);
            emit showMessage(record.reason);
        }
    }
    if (outcome == RunOutcome::Cancelled) {
        showState(Shown::Stopped);
        progressBar->setStyleSheet(StoppedChunkStyle);
    } else if (isFailure(outcome) && shown == Shown::Stopped) {
        // Asked to stop, but it failed first: a failure all the same.
        showState(Shown::Failed);
        progressBar->setStyleSheet(FailedChunkStyle);
    }
    if (!refused)
        measuring = false;
    emit runEnded(record);
    updateBusy();
}

void RunPresenter::requestCancel()
{
    if (!isBusy())
        return;
    const bool first = !cancelAsked;
    cancelAsked = true;
    emit cancelRequested();
    if (records.isEmpty())
        return;
    engine->cancel();
    if (first)
        emit showMessage(stoppingText());
}

QString RunPresenter::stoppingText() const
{
    if (!measuring || meter.totalBytes() == 0 || doneFrames >= meterFrames)
        return tr("正在停止…");
    // What is left of the frame in flight, at the line's rate (or else at the rate measured).
    const qint64 frameBytes = meter.bytesAfter(doneFrames + 1) - meter.bytesAfter(doneFrames);
    const qint64 left = qMax<qint64>(0, frameBytes - bytesInFlight);
    double seconds = -1;
    if (runBaud > 0) {
        seconds = double(left) * BitsPerByte / runBaud;
    } else {
        const ProgressSnapshot s = meter.at(doneFrames, bytesInFlight);
        if (s.bytesPerSecond > 0)
            seconds = left / s.bytesPerSecond;
    }
    if (seconds < 0)
        return tr("正在停止…");
    return tr("正在停止…（当前帧还需约 %1）").arg(RunSummary::secondsText(seconds));
}

void RunPresenter::updateBusy()
{
    const bool busy = isBusy();
    for (const QPointer<QWidget> &control : qAsConst(busyControls))
        if (control)
            control->setEnabled(!busy);
    stopBtn->setVisible(busy);
    escape->setEnabled(busy);
    if (busy != wasBusy) {
        wasBusy = busy;
        emit busyChanged(busy);
    }
}

void RunPresenter::showIndicator(TaskEngine::Indicator state)
{
    switch (state) {
    case TaskEngine::Indicator::Connecting:
        showState(Shown::Connecting);
        break;
    case TaskEngine::Indicator::Connected:
        if (measuring)
            meter.startClock();
        showState(Shown::Connected);
        break;
    case TaskEngine::Indicator::Disconnected:
        // A stop is no failure: the run ended as asked.
        showState(cancelAsked && !records.isEmpty() ? Shown::Stopped : Shown::Failed);
        break;
    }
}

void RunPresenter::showState(Shown state)
{
    shown = state;
    if (state == Shown::Connecting) {
        spinImage->setPixmap(stateImage(QStringLiteral(":/connecting.svg")));
        spinImage->start();
        spinImage->setStateDescription(tr("正在连接"));
        return;
    }
    spinImage->stop();
    spinImage->setRotation(0);
    switch (state) {
    case Shown::Neutral:
        // Nothing has been tried yet.
        spinImage->setPixmap(stateImage(QStringLiteral(":/notconnected.svg")));
        spinImage->setStateDescription(tr("未连接"));
        break;
    case Shown::Connected:
        spinImage->setPixmap(stateImage(QStringLiteral(":/connected.svg")));
        spinImage->setStateDescription(tr("已连接"));
        break;
    case Shown::Failed:
        spinImage->setPixmap(stateImage(QStringLiteral(":/disconnected.svg")));
        spinImage->setStateDescription(tr("连接失败"));
        break;
    case Shown::Stopped:
        spinImage->setPixmap(stateImage(QStringLiteral(":/stopped.svg")));
        spinImage->setStateDescription(tr("已停止"));
        break;
    case Shown::Connecting:
        break;
    }
}
