#pragma once

#include <QProcessEnvironment>
#include <QString>

// Who runs a station and for what: the operator, the batch and the work order that every record
// of its boards carries (bootldr run's options or the environment, the station window's dialog).
// Empty parts are left out.
struct WorkAssignment {
    // The environment variables each part comes from when no option gives it.
    static constexpr const char *OperatorVariable = "BOOTLDR_OPERATOR";
    static constexpr const char *BatchVariable = "BOOTLDR_BATCH";
    static constexpr const char *WorkOrderVariable = "BOOTLDR_WORK_ORDER";

    QString operatorName;
    QString batch;
    QString workOrder;

    static WorkAssignment fromEnvironment(const QProcessEnvironment &environment);
    bool isEmpty() const;
    // "操作员 NAME，批次 ID，工单 ID" with the parts given; empty when none is.
    QString text() const;
};
