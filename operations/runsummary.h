#pragma once

#include "operations/progresssnapshot.h"
#include "operations/runrecord.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The words about a run, for a status line, a progress line and the run log, in the language of
// the catalogue installed: sizes in B, KiB and MiB, rates in KB/s (1000 bytes a second, as
// bootldr prints them).
class RunSummary
{
    Q_DECLARE_TR_FUNCTIONS(RunSummary)

public:
    // The end of a run in one line: "烧录完成：3 个镜像 96 KiB，12.4 s，7.8 KB/s，已校验", or
    // what was not done: "擦除失败：操作超时（1.2 s）".
    static QString line(const RunRecord &record);
    // The run for the log: its start's time, the port and rate, its line and its retries.
    static QString logLine(const RunRecord &record);
    // A download's images, one line each with its size and CRC-32.
    static QStringList imageLines(const RunRecord &record);

    // A progress line: "烧录 256/512 KiB · 11.2 KB/s · 剩余 0:23"; rate and time left once known.
    static QString progressText(const ProgressSnapshot &s);
    // How far a stopped run got: "已中断：烧录 256/512 KiB".
    static QString cancelledText(const ProgressSnapshot &s);
    // done of total bytes in the unit that suits total: "256/512 KiB", "1.5/16.0 MiB", "3/700 B".
    static QString bytesText(qint64 done, qint64 total);
    // A size in the unit that suits it: "700 B", "96 KiB", "1.5 MiB".
    static QString sizeText(qint64 bytes);
    // The word of a snapshot's phase: "烧录", "校验", "读取" or "运行".
    static QString phaseWord(const QString &phase);
    // What a kind of run does: "烧录", "擦除", "读取寄存器", …
    static QString kindWord(RunRecord::Kind kind);
    // Seconds with one decimal: "12.4 s".
    static QString secondsText(double seconds);
};
