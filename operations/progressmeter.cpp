/*
 * Walks the frames once to build a running byte total and a phase for each, both indexed by frame
 * number. Later queries combine those two lists with the clock and need no frames. Speed and time
 * left appear only once the clock has been started and some bytes are done.
 */
#include "operations/progressmeter.h"

#include "protocol/commands.h"
#include "protocol/frameview.h"

#include <QSet>

namespace
{

constexpr int WordSize = 4;                     // bytes
constexpr int WordCountOffset = DataOffset + 4; // the word count of a memory read request

} // namespace

ProgressMeter::ProgressMeter(const FrameList &frames, const QList<TaskRun::ReadBack> &readBacks)
{
    QSet<int> readBackFrames;
    for (const TaskRun::ReadBack &check : readBacks)
        readBackFrames.insert(check.frame);
    qint64 sum = 0;
    cumulative.reserve(frames.size());
    phases.reserve(frames.size());
    const QString write = QStringLiteral("write");
    for (int i = 0; i < frames.size(); ++i) {
        // Download chunks are known without being made.
        const int carried = frames.carriedBytes(i);
        if (carried > 0) {
            sum += carried;
            cumulative.append(sum);
            phases.append(write);
            continue;
        }
        const Frame frame = frames.at(i);
        const FrameView view(frame);
        QString phase = QStringLiteral("run");
        // A request too short to hold its word count adds no bytes but still gets its phase.
        // Otherwise a count of 256 adds 1024 bytes.
        if (view.code() == Read && view.parameter() == ReadMemory) {
            if (frame.size() >= WordCountOffset + 2)
                sum += WordSize * qint64(readLe16(frame.constData() + WordCountOffset));
            phase = readBackFrames.contains(i) ? QStringLiteral("verify") : QStringLiteral("read");
        }
        // Frames that carry nothing repeat the previous sum, which keeps the index equal to the
        // frame number.
        cumulative.append(sum);
        phases.append(phase);
    }
}

qint64 ProgressMeter::bytesAfter(int doneFrames) const
{
    if (doneFrames <= 0 || cumulative.isEmpty())
        return 0;
    // A count past the end gives the total.
    return cumulative.at(qMin(doneFrames, cumulative.size()) - 1);
}

ProgressSnapshot ProgressMeter::at(int doneFrames, qint64 bytesInFlight) const
{
    ProgressSnapshot s;
    s.totalFrames = cumulative.size();
    s.doneFrames = qBound(0, doneFrames, s.totalFrames);
    s.totalBytes = totalBytes();
    s.doneBytes = bytesAfter(s.doneFrames);
    // With totals of 100 and 200, one frame done and 150 bytes in flight, only 100 are added,
    // giving 200.
    if (s.doneFrames < s.totalFrames && bytesInFlight > 0)
        s.doneBytes += qMin(bytesInFlight, bytesAfter(s.doneFrames + 1) - s.doneBytes);
    // Index doneFrames is the frame in flight; after the last answer the last phase stays.
    if (!phases.isEmpty())
        s.phase = phases.at(qMin(s.doneFrames, phases.size() - 1));
    // Division rounds down, so 199 of 200 bytes show 99 and 100 appears only at the end.
    if (s.totalBytes > 0)
        s.percent = int(100 * s.doneBytes / s.totalBytes);
    else if (s.totalFrames > 0)
        s.percent = 100 * s.doneFrames / s.totalFrames;
    const double seconds = clock.isValid() ? clock.nsecsElapsed() / 1e9 : 0;
    // Having bytes done keeps the speed above zero, which the division for the time left relies
    // on.
    if (seconds > 0 && s.doneBytes > 0) {
        s.bytesPerSecond = s.doneBytes / seconds;
        s.secondsLeft = (s.totalBytes - s.doneBytes) / s.bytesPerSecond;
    }
    return s;
}

QString ProgressMeter::durationText(double seconds)
{
    if (seconds < 0)
        return QStringLiteral("--:--");
    // Rounding comes before the split, so 59.6 seconds read 1:00 and not 0:60.
    const qint64 whole = qint64(seconds + 0.5);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}
