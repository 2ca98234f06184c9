/*
 * Builds the translated texts about a run from a RunRecord once it has ended, or from a
 * ProgressSnapshot while it goes on. The small helpers for sizes, seconds, phases and kinds supply
 * the pieces; line() joins them according to the outcome, and logLine() wraps that with time,
 * port, rate and retries. Nothing is stored between calls. Sizes are cut down rather than rounded
 * where rounding could claim more than was done.
 */
#include "operations/runsummary.h"

#include "operations/hextext.h"
#include "operations/progressmeter.h"
#include "protocol/commands.h"

#include <cmath>

namespace
{

constexpr double BytesPerKib = 1024;
constexpr double BytesPerMib = 1024 * 1024;
constexpr double BytesPerKb = 1000; // the rate's unit, as bootldr prints it

// The names of the memory types, as the image list and bootldr show them.
QString typeName(quint8 type)
{
    return type == Ram     ? QStringLiteral("RAM")
           : type == Flash ? QStringLiteral("FLASH")
           : type == Otp   ? QStringLiteral("OTP")
                           : QString::number(type);
}

} // namespace

QString RunSummary::bytesText(qint64 done, qint64 total)
{
    // The total alone picks the unit, so both numbers share it and the unit does not change while
    // done grows. A total of 0 ends here too, as "0/0 B".
    if (total < BytesPerKib)
        return QStringLiteral("%1/%2 B").arg(done).arg(total);
    const bool mib = total >= BytesPerMib;
    const double unit = mib ? BytesPerMib : BytesPerKib;
    // Whole units where the total is one, else one decimal; done never rounds up to the total.
    const bool whole = total % qint64(unit) == 0 && total / unit >= 10;
    // Below 10 units a whole total still gets a decimal, so that progress shows: 1536 of 4096
    // bytes reads "1.5/4.0 KiB".
    const int decimals = whole ? 0 : 1;
    const double scale = whole ? 1 : 10;
    // With 524287 of 524288 bytes, done is 511.99 KiB and is cut to "511/512 KiB"; rounding would
    // show the run as finished one byte early.
    const double doneUnits = std::floor(done / unit * scale) / scale;
    return QStringLiteral("%1/%2 %3")
        .arg(doneUnits, 0, 'f', decimals)
        .arg(total / unit, 0, 'f', decimals)
        .arg(mib ? QStringLiteral("MiB") : QStringLiteral("KiB"));
}

QString RunSummary::sizeText(qint64 bytes)
{
    if (bytes < BytesPerKib)
        return QStringLiteral("%1 B").arg(bytes);
    const bool mib = bytes >= BytesPerMib;
    const double unit = mib ? BytesPerMib : BytesPerKib;
    // Whole units where the size is one; else one decimal, never rounded up.
    const bool whole = bytes % qint64(unit) == 0;
    // 2047 bytes are 1.999 KiB and give "1.9 KiB", while 2048 give "2 KiB" without a decimal.
    const double units = whole ? bytes / unit : std::floor(bytes / unit * 10) / 10;
    return QStringLiteral("%1 %2")
        .arg(units, 0, 'f', whole ? 0 : 1)
        .arg(mib ? QStringLiteral("MiB") : QStringLiteral("KiB"));
}

QString RunSummary::secondsText(double seconds)
{
    // A negative time, as from a clock set back, shows as 0.0.
    return QStringLiteral("%1 s").arg(qMax(0.0, seconds), 0, 'f', 1);
}

QString RunSummary::phaseWord(const QString &phase)
{
    if (phase == QLatin1String("write"))
        return tr("烧录");
    if (phase == QLatin1String("verify"))
        return tr("校验");
    if (phase == QLatin1String("read"))
        return tr("读取");
    return tr("运行");
}

QString RunSummary::kindWord(RunRecord::Kind kind)
{
    // Without a default label, compilers can warn when a new Kind has no word here; Other leaves
    // the switch for the general word at the end.
    switch (kind) {
    case RunRecord::Kind::Download:
        return tr("烧录");
    case RunRecord::Kind::Erase:
        return tr("擦除");
    case RunRecord::Kind::RegisterRead:
        return tr("读取寄存器");
    case RunRecord::Kind::RegisterWrite:
        return tr("写入寄存器");
    case RunRecord::Kind::MemoryRead:
        return tr("读取存储区");
    case RunRecord::Kind::Boot:
        return tr("启动");
    case RunRecord::Kind::OtpTest:
        return tr("OTP 测试");
    case RunRecord::Kind::UartSetting:
        return tr("修改串口参数");
    case RunRecord::Kind::Other:
        break;
    }
    return tr("任务");
}

QString RunSummary::progressText(const ProgressSnapshot &s)
{
    QString text = phaseWord(s.phase) + QLatin1Char(' ') + bytesText(s.doneBytes, s.totalBytes);
    // The time left depends on the rate, so both are left out while the rate is 0.
    if (s.bytesPerSecond > 0)
        text += tr(" · %1 KB/s · 剩余 %2")
                    .arg(s.bytesPerSecond / BytesPerKb, 0, 'f', 1)
                    .arg(ProgressMeter::durationText(s.secondsLeft));
    return text;
}

QString RunSummary::cancelledText(const ProgressSnapshot &s)
{
    return tr("已中断：%1 %2").arg(phaseWord(s.phase), bytesText(s.doneBytes, s.totalBytes));
}

QString RunSummary::line(const RunRecord &r)
{
    const QString what = kindWord(r.kind);
    const QString time = secondsText(r.seconds);
    // Stays empty when no rate was measured, so it can be appended without a further test.
    const QString rate = r.bytesPerSecond > 0
                             ? tr("，%1 KB/s").arg(r.bytesPerSecond / BytesPerKb, 0, 'f', 1)
                             : QString();
    switch (r.outcome) {
    case RunOutcome::Completed:
        if (r.kind == RunRecord::Kind::Download) {
            // Summed from the images rather than taken from totalBytes, so the size matches the
            // number of images named beside it.
            qint64 bytes = 0;
            for (const PlannedImage &image : r.images)
                bytes += image.size;
            // The count passed to tr() fills %n and lets the catalogue choose a plural form.
            return tr("烧录完成：%n 个镜像 %1", nullptr, int(r.images.size()))
                       .arg(sizeText(bytes)) +
                   tr("，%1").arg(time) + rate + (r.verify ? tr("，已校验") : tr("，未校验"));
        }
        // Runs that carry no bytes, such as an erase with totalBytes 0, get neither size nor rate.
        if (r.totalBytes > 0)
            return tr("%1完成：%2，%3").arg(what, sizeText(r.totalBytes), time) + rate;
        return tr("%1完成，%2").arg(what, time);
    case RunOutcome::Cancelled:
        // The reason says how far it got ("已中断：烧录 256/512 KiB").
        return r.reason + tr("（%1）").arg(time);
    // Every outcome other than Completed and Cancelled is worded as a failure.
    default:
        break;
    }
    // What was not done: the engine's reason, and how far the run got.
    const QString reached = r.totalBytes > 0
                                ? tr("（%1，%2）").arg(bytesText(r.doneBytes, r.totalBytes), time)
                                : tr("（%1）").arg(time);
    return tr("%1失败：%2").arg(what, r.reason) + reached;
}

QString RunSummary::logLine(const RunRecord &r)
{
    const QString port = r.port.isEmpty() ? tr("未选择串口") : r.port;
    // The two-argument arg() fills %1 and %2 in one pass, so a percent sign in the port name is
    // not taken for a place marker by that call.
    return tr("%1  %2 %3  %4；重试 %5 次")
        .arg(r.started.toString(QStringLiteral("HH:mm:ss")), port)
        .arg(r.baud)
        .arg(line(r))
        .arg(r.retries);
}

QStringList RunSummary::imageLines(const RunRecord &r)
{
    QStringList lines;
    // The exact byte count stands beside the size because sizeText() may have cut it. The CRC is
    // padded to eight digits: 0x1A2B is shown as 0x00001A2B.
    for (const PlannedImage &image : r.images)
        lines << tr("    %1：%2 0x%3，%4（%5 字节），CRC-32 0x%6")
                     .arg(image.fileName, typeName(image.type), hexAddressText(image.address),
                          sizeText(image.size))
                     .arg(image.size)
                     .arg(QString::number(image.crc, 16)
                              .rightJustified(8, QLatin1Char('0'))
                              .toUpper());
    return lines;
}
