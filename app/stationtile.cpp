/*
 * Shows one socket's state and keeps its pass and failure counts. The setters all go through
 * show(), which sets the state, colours, words and accessible texts together, and then fill in the
 * serial number and time where they have them. The counts grow only in setPassed() and setFailed()
 * and last as long as the tile. The time runs from the change into Programming until a result
 * replaces it, and tick() refreshes it in between.
 */
#include "app/stationtile.h"

#include <QLabel>
#include <QVBoxLayout>

namespace
{

constexpr int StatePointSize = 28; // large enough to read from two metres
constexpr int DetailPointSize = 13;

// Background and text colours of a state; the words and the sign say the same.
struct Look {
    const char *background;
    const char *text;
};

Look lookOf(StationTile::State state)
{
    switch (state) {
    case StationTile::State::Programming:
        return {"#1f4e8c", "#ffffff"};
    case StationTile::State::Passed:
        return {"#1b7a2f", "#ffffff"};
    case StationTile::State::Failed:
        return {"#b3171d", "#ffffff"};
    case StationTile::State::Waiting:
        return {"#e8e8e8", "#202020"};
    case StationTile::State::Idle:
    case StationTile::State::Stopped:
        break;
    }
    // Idle and Stopped share this grey; their words tell them apart.
    return {"#c8c8c8", "#202020"};
}

// Seconds with one decimal: 12345 ms becomes 12.3.
QString elapsedText(qint64 ms)
{
    return StationTile::tr("%1 秒").arg(ms / 1000.0, 0, 'f', 1);
}

} // namespace

StationTile::StationTile(const QString &port, QWidget *parent) : QFrame(parent), portName(port)
{
    // The style sheet in show() selects by this name, so both must change together or the tile
    // loses its colours.
    setObjectName(QStringLiteral("stationTile"));
    setFrameShape(QFrame::StyledPanel);
    setMinimumSize(260, 200);
    auto *layout = new QVBoxLayout(this);
    auto *portLabel = new QLabel(port, this);
    portLabel->setToolTip(port);
    portLabel->setObjectName(QStringLiteral("tilePort"));
    stateLabel = new QLabel(this);
    stateLabel->setObjectName(QStringLiteral("tileState"));
    QFont big = stateLabel->font();
    big.setPointSize(StatePointSize);
    big.setBold(true);
    stateLabel->setFont(big);
    detailLabel = new QLabel(this);
    detailLabel->setObjectName(QStringLiteral("tileDetail"));
    detailLabel->setWordWrap(true);
    serialLabel = new QLabel(this);
    serialLabel->setObjectName(QStringLiteral("tileSerial"));
    timeLabel = new QLabel(this);
    timeLabel->setObjectName(QStringLiteral("tileTime"));
    countLabel = new QLabel(this);
    countLabel->setObjectName(QStringLiteral("tileCounts"));
    for (QLabel *label : {portLabel, detailLabel, serialLabel, timeLabel, countLabel}) {
        QFont font = label->font();
        font.setPointSize(DetailPointSize);
        label->setFont(font);
    }
    layout->addWidget(portLabel);
    layout->addWidget(stateLabel);
    layout->addWidget(detailLabel, 1);
    layout->addWidget(serialLabel);
    layout->addWidget(timeLabel);
    layout->addWidget(countLabel);
    // Both calls write to the labels, so they come after the labels are made.
    show(State::Idle, QString());
    showCounters();
}

QString StationTile::stateText(State state)
{
    // A sign with the words: the state never rests on the colour alone.
    switch (state) {
    case State::Waiting:
        return tr("… 等待");
    case State::Programming:
        return tr("▶ 烧录");
    case State::Passed:
        return tr("✔ 通过");
    case State::Failed:
        return tr("✘ 失败");
    case State::Stopped:
        return tr("■ 已停止");
    case State::Idle:
        break;
    }
    return tr("— 未开始");
}

void StationTile::show(State state, const QString &detail)
{
    current = state;
    const Look look = lookOf(state);
    setStyleSheet(QStringLiteral("#stationTile { background: %1; border-radius: 6px; } "
                                 "#stationTile QLabel { color: %2; }")
                      .arg(QLatin1String(look.background), QLatin1String(look.text)));
    QString words = stateText(state);
    // The progress joins the large words, as in "▶ 烧录 40%", and the small detail line stays empty;
    // in the other states the detail goes to the small line.
    if (state == State::Programming && !detail.isEmpty())
        words += QLatin1Char(' ') + detail;
    stateLabel->setText(words);
    detailLabel->setText(state == State::Programming ? QString() : detail);
    setAccessibleName(tr("工位 %1：%2").arg(portName, words));
    setAccessibleDescription(detailLabel->text());
}

void StationTile::showCounters()
{
    const int total = passes + failures;
    // Without a finished board there is nothing to divide by, so a dash is shown. 3 passes and 1
    // failure give 75%.
    const QString yield =
        total > 0 ? QStringLiteral("%1%").arg(100.0 * passes / total, 0, 'f', 0) : tr("—");
    countLabel->setText(tr("通过 %1  失败 %2  良率 %3").arg(passes).arg(failures).arg(yield));
}

void StationTile::setWaiting()
{
    if (current == State::Passed || current == State::Failed)
        return; // the verdict stays until the next board starts
    show(State::Waiting, tr("请放入板子"));
    serialLabel->clear();
    timeLabel->clear();
}

void StationTile::setProgramming(int percent)
{
    // Only the first call for a board starts the clock and drops the previous board's serial
    // number; later progress calls keep the time running.
    if (current != State::Programming) {
        clock.start();
        serialLabel->clear();
    }
    show(State::Programming, QStringLiteral("%1%").arg(percent));
    tick();
}

void StationTile::setPassed(const QString &serial, qint64 elapsedMs)
{
    ++passes;
    show(State::Passed, tr("请取下板子"));
    serialLabel->setText(serial.isEmpty() ? QString() : tr("序列号 %1").arg(serial));
    // The time given with the result replaces the last reading of the tile's own clock.
    timeLabel->setText(elapsedText(elapsedMs));
    showCounters();
}

void StationTile::setFailed(const QString &reason, const QString &serial, qint64 elapsedMs)
{
    ++failures;
    show(State::Failed, reason);
    serialLabel->setText(serial.isEmpty() ? QString() : tr("序列号 %1").arg(serial));
    timeLabel->setText(elapsedText(elapsedMs));
    showCounters();
}

void StationTile::setStopped()
{
    // The serial number and time of the last board stay on show; only the words, colours and
    // detail change.
    show(State::Stopped, QString());
}

void StationTile::tick()
{
    // The check of the state keeps a later tick from overwriting a finished board's time.
    if (current == State::Programming && clock.isValid())
        timeLabel->setText(elapsedText(clock.elapsed()));
}
