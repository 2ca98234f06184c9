#include "app/runpresenter.h"

#include "app/progressbar.h"
#include "app/spinimage.h"

#include <QImage>
#include <QKeySequence>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>

#include <cmath>
#include <limits>

namespace
{

const QString FailedChunkStyle = QStringLiteral("QProgressBar::chunk { background: #f82020; }");
constexpr double BytesPerKib = 1024;
constexpr double BytesPerMib = 1024 * 1024;
constexpr double BytesPerKb = 1000; // the rate's unit, as bootldr prints it

QPixmap stateImage(const QString &path)
{
    return QPixmap::fromImage(QImage(path));
}

} // namespace

QString RunPresenter::bytesText(qint64 done, qint64 total)
{
    if (total < BytesPerKib)
        return QStringLiteral("%1/%2 B").arg(done).arg(total);
    const bool mib = total >= BytesPerMib;
    const double unit = mib ? BytesPerMib : BytesPerKib;
    // Whole units where the total is one, else one decimal; done never rounds up to the total.
    const bool whole = total % qint64(unit) == 0 && total / unit >= 10;
    const int decimals = whole ? 0 : 1;
    const double scale = whole ? 1 : 10;
    const double doneUnits = std::floor(done / unit * scale) / scale;
    return QStringLiteral("%1/%2 %3")
        .arg(doneUnits, 0, 'f', decimals)
        .arg(total / unit, 0, 'f', decimals)
        .arg(mib ? QStringLiteral("MiB") : QStringLiteral("KiB"));
}

QString RunPresenter::phaseWord(const QString &phase)
{
    if (phase == QLatin1String("write"))
        return tr("烧录");
    if (phase == QLatin1String("verify"))
        return tr("校验");
    if (phase == QLatin1String("read"))
        return tr("读取");
    return tr("运行");
}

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

    // Neutral until the first run: nothing has been tried yet.
    spinImage->setAccessibleName(tr("连接状态"));
    spinImage->setPixmap(stateImage(QStringLiteral(":/notconnected.svg")));
    spinImage->setStateDescription(tr("未连接"));

    connect(engine, &TaskEngine::indicatorChanged, this, &RunPresenter::showIndicator);
    connect(engine, &TaskEngine::progressStarted, this, &RunPresenter::onProgressStarted);
    connect(engine, &TaskEngine::progressChanged, this, &RunPresenter::showProgress);
    connect(engine, &TaskEngine::progressFinished, progressBar, &QWidget::hide);
    connect(engine, &TaskEngine::progressFailed, this,
            [this] { progressBar->setStyleSheet(FailedChunkStyle); });
    connect(engine, &TaskEngine::runFinished, this,
            [this](RunOutcome outcome) { onRunEnded(outcome); });
    connect(engine, &TaskEngine::runRefused, this, [this] { onRunEnded(RunOutcome::PortError); });
}

void RunPresenter::setBusyControls(const QList<QWidget *> &controls)
{
    busyControls.clear();
    for (QWidget *control : controls)
        busyControls << control;
    updateBusy();
}

void RunPresenter::runStarting(const TaskRun &run)
{
    meter = ProgressMeter(run.frames, run.readBacks);
    meterFrames = run.frames.size();
    measuring = false;
    cancelAsked = false;
    ++pendingRuns;
    updateBusy();
}

void RunPresenter::setPreparing(bool on)
{
    preparing = on;
    if (on)
        cancelAsked = false;
    updateBusy();
}

QString RunPresenter::progressText(const ProgressSnapshot &s)
{
    QString text = phaseWord(s.phase) + QLatin1Char(' ') + bytesText(s.doneBytes, s.totalBytes);
    if (s.bytesPerSecond > 0)
        text += tr(" · %1 KB/s · 剩余 %2")
                    .arg(s.bytesPerSecond / BytesPerKb, 0, 'f', 1)
                    .arg(ProgressMeter::durationText(s.secondsLeft));
    return text;
}

QString RunPresenter::cancelledText(const ProgressSnapshot &s)
{
    return tr("已中断：%1 %2").arg(phaseWord(s.phase), bytesText(s.doneBytes, s.totalBytes));
}

void RunPresenter::onProgressStarted(int total)
{
    // The engine may also run frames that this window did not hand over (tests, benchmarks):
    // those show in frames.
    measuring = pendingRuns > 0 && total == meterFrames;
    doneFrames = 0;
    // A stop asked for before the engine took the run up: the engine starts a run afresh.
    if (cancelAsked)
        engine->cancel();
    setBarRange(measuring && meter.totalBytes() > 0 ? meter.totalBytes() : total);
    setBarValue(0);
    if (total > 1) {
        progressBar->setStyleSheet(QString());
        progressBar->show();
    }
}

void RunPresenter::showProgress(int done, qint64 bytesInFlight)
{
    doneFrames = done;
    if (!measuring || meter.totalBytes() == 0) {
        setBarValue(done);
        return;
    }
    const ProgressSnapshot s = meter.at(done, bytesInFlight);
    setBarValue(s.doneBytes);
    // A run of one long frame (a memory read) shows its bar once its answer is arriving.
    if (bytesInFlight > 0 && progressBar->isHidden()) {
        progressBar->setStyleSheet(QString());
        progressBar->show();
    }
    if (meter.worthShowing() || bytesInFlight > 0)
        emit showMessage(progressText(s));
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

void RunPresenter::onRunEnded(RunOutcome outcome)
{
    if (pendingRuns == 0)
        return; // a run this window did not start
    if (outcome == RunOutcome::Cancelled && measuring && meter.totalBytes() > 0 &&
        meter.clockStarted())
        emit showMessage(cancelledText(meter.at(doneFrames)));
    --pendingRuns;
    measuring = false;
    updateBusy();
}

void RunPresenter::requestCancel()
{
    if (!isBusy())
        return;
    cancelAsked = true;
    emit cancelRequested();
    if (pendingRuns > 0)
        engine->cancel();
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
        spinImage->setPixmap(stateImage(QStringLiteral(":/connecting.svg")));
        spinImage->start();
        spinImage->setStateDescription(tr("正在连接"));
        break;
    case TaskEngine::Indicator::Connected:
        if (measuring)
            meter.startClock();
        spinImage->stop();
        spinImage->setRotation(0);
        spinImage->setPixmap(stateImage(QStringLiteral(":/connected.svg")));
        spinImage->setStateDescription(tr("已连接"));
        break;
    case TaskEngine::Indicator::Disconnected:
        spinImage->stop();
        spinImage->setRotation(0);
        spinImage->setPixmap(stateImage(QStringLiteral(":/disconnected.svg")));
        spinImage->setStateDescription(tr("连接失败"));
        break;
    }
}
