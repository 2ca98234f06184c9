/*
 * Decides whether a job record belongs in a listing, and turns a date text into a time of the kind
 * that since is compared with.
 */
#include "job/reportfilter.h"

#include <QRegularExpression>

namespace
{

const QString Completed = QStringLiteral("completed");

} // namespace

bool ReportFilter::matches(const JobRecord &record) const
{
    // This asks whether a number was given, not what its value is, so 0 can be looked for too.
    if (serialNumber && record.serialNumber != serialNumber)
        return false;
    if (since && record.time < *since)
        return false;
    if (outcome == passName())
        return record.outcome == Completed;
    if (outcome == failName())
        return record.outcome != Completed;
    return outcome.isEmpty() || record.outcome == outcome;
}

std::optional<QDateTime> ReportFilter::time(const QString &text)
{
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression dateTime(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,3})?)?"
                       "(Z|[+-]\\d{2}:\\d{2})?$"));
    const QString clean = text.trimmed();
    if (date.match(clean).hasMatch()) {
        const QDate day = QDate::fromString(clean, Qt::ISODate);
        // The pattern checks only the shape: 2024-02-30 matches it but is no day, so it is refused
        // here.
        if (!day.isValid())
            return std::nullopt;
        return QDateTime(day, QTime(0, 0), Qt::LocalTime);
    }
    if (!dateTime.match(clean).hasMatch())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(clean, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time;
}
