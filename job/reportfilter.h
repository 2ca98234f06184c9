#pragma once

#include "job/jobreport.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Which records of a report to show: those that match every part given (all when none is).
class ReportFilter
{
public:
    std::optional<quint64> serialNumber;
    std::optional<QDateTime> since; // the record's time at or after it
    // "pass" (completed), "fail" (any other outcome), or an outcome's name; empty: any.
    QString outcome;

    static QString passName() { return QStringLiteral("pass"); }
    static QString failName() { return QStringLiteral("fail"); }

    bool matches(const JobRecord &record) const;

    // A time as ISO 8601 writes it: a date (its midnight) or a date and a time, with seconds and
    // milliseconds or not; local time unless it names its zone (Z, +08:00). Nothing when it is
    // not one.
    static std::optional<QDateTime> time(const QString &text);
};
