#pragma once

#include "job/workassignment.h"

#include <QDialog>

class QLineEdit;

// Asked once as the station starts: the operator, the batch and the work order that every
// record of its boards carries (each may stay empty).
class StationStartDialog : public QDialog
{
    Q_OBJECT

public:
    // given: what the fields start with (the environment's, or the last used).
    explicit StationStartDialog(const WorkAssignment &given, QWidget *parent = nullptr);

    WorkAssignment assignment() const;

private:
    QLineEdit *operatorEdit = nullptr;
    QLineEdit *batchEdit = nullptr;
    QLineEdit *workOrderEdit = nullptr;
};
