/*
 * Gathers the operator, batch and work order from environment variables and joins those present
 * into one translated line. A variable that is unset reads as an empty string, just like one set
 * to nothing, so isEmpty() and text() treat both as absent.
 */
#include "job/workassignment.h"

#include <QCoreApplication>
#include <QStringList>

WorkAssignment WorkAssignment::fromEnvironment(const QProcessEnvironment &environment)
{
    WorkAssignment assignment;
    assignment.operatorName = environment.value(QLatin1String(OperatorVariable));
    assignment.batch = environment.value(QLatin1String(BatchVariable));
    assignment.workOrder = environment.value(QLatin1String(WorkOrderVariable));
    return assignment;
}

bool WorkAssignment::isEmpty() const
{
    return operatorName.isEmpty() && batch.isEmpty() && workOrder.isEmpty();
}

QString WorkAssignment::text() const
{
    QStringList parts;
    if (!operatorName.isEmpty())
        parts << QCoreApplication::translate("WorkAssignment", "操作员 %1").arg(operatorName);
    if (!batch.isEmpty())
        parts << QCoreApplication::translate("WorkAssignment", "批次 %1").arg(batch);
    if (!workOrder.isEmpty())
        parts << QCoreApplication::translate("WorkAssignment", "工单 %1").arg(workOrder);
    QString joined = parts.join(QCoreApplication::translate("WorkAssignment", "，"));
    // Indexing needs at least one character, hence the test. Chinese characters have no case and
    // stay as they are.
    if (!joined.isEmpty())
        joined[0] = joined[0].toUpper(); // the line's first word, in languages with capitals
    return joined;
}
