#include "app/runpresenter.h"

#include "app/progressbar.h"
#include "app/spinimage.h"

#include <QImage>
#include <QPixmap>
#include <QStatusBar>

namespace
{

const QString FailedChunkStyle = QStringLiteral("QProgressBar::chunk { background: #f82020; }");

QPixmap stateImage(const QString &path)
{
    return QPixmap::fromImage(QImage(path));
}

} // namespace

RunPresenter::RunPresenter(TaskEngine *engine, QStatusBar *statusBar, QObject *parent)
    : QObject(parent), progressBar(new ProgressBar),
      spinImage(new SpinImage(nullptr, IndicatorPeriod))
{
    progressBar->hide();
    statusBar->addPermanentWidget(progressBar, 0);
    progressBar->setAccessibleName(tr("进度"));
    spinImage->hide();
    spinImage->setAccessibleName(tr("连接状态"));

    connect(engine, &TaskEngine::indicatorChanged, this, &RunPresenter::showIndicator);
    connect(engine, &TaskEngine::progressStarted, this, [this](int total) {
        progressBar->setMaximum(total);
        if (total > 1) {
            progressBar->setStyleSheet(QString());
            progressBar->show();
        }
    });
    connect(engine, &TaskEngine::progressChanged, progressBar, &QProgressBar::setValue);
    connect(engine, &TaskEngine::progressFinished, progressBar, &QWidget::hide);
    connect(engine, &TaskEngine::progressFailed, this,
            [this] { progressBar->setStyleSheet(FailedChunkStyle); });
}

void RunPresenter::showIndicator(TaskEngine::Indicator state)
{
    switch (state) {
    case TaskEngine::Indicator::Connecting:
        spinImage->setPixmap(stateImage(QStringLiteral(":/connecting.svg")));
        spinImage->show();
        spinImage->start();
        spinImage->setStateDescription(tr("正在连接"));
        break;
    case TaskEngine::Indicator::Connected:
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
