/*
 * Shows three text fields filled from a given assignment and builds a new assignment from them on
 * request. The given one is never changed, so a cancelled dialog leaves the caller's values as
 * they were.
 */
#include "app/dialogs/stationstartdialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

constexpr int MaxFieldLength = 200; // characters: a name or number, never a text

} // namespace

StationStartDialog::StationStartDialog(const WorkAssignment &given, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("stationStartDialog"));
    setWindowTitle(tr("开始工位"));
    auto *layout = new QVBoxLayout(this);
    auto *hint = new QLabel(tr("每条记录都写上操作员、批次和工单（可以留空）。"), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto *form = new QFormLayout;
    // Makes one field, adds its row and returns the edit for the member that assignment() reads.
    // QFormLayout ties the label to the edit, so the letter after & moves the focus there.
    const auto field = [this, form](const QString &objectName, const QString &label,
                                    const QString &text) {
        auto *edit = new QLineEdit(text, this);
        edit->setObjectName(objectName);
        // The limit also cuts a longer text already given to the edit.
        edit->setMaxLength(MaxFieldLength);
        // Works on a copy, so the row's label keeps its & while the accessible name goes without
        // it.
        edit->setAccessibleName(QString(label).remove(QLatin1Char('&')));
        form->addRow(label, edit);
        return edit;
    };
    operatorEdit = field(QStringLiteral("stationOperator"), tr("操作员(&O)："), given.operatorName);
    batchEdit = field(QStringLiteral("stationBatch"), tr("批次(&B)："), given.batch);
    workOrderEdit = field(QStringLiteral("stationWorkOrder"), tr("工单(&W)："), given.workOrder);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("开始"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    operatorEdit->setFocus();
}

// Trimming makes a field of spaces the same as an empty one, and " A12 " becomes "A12". No field
// is required.
WorkAssignment StationStartDialog::assignment() const
{
    WorkAssignment chosen;
    chosen.operatorName = operatorEdit->text().trimmed();
    chosen.batch = batchEdit->text().trimmed();
    chosen.workOrder = workOrderEdit->text().trimmed();
    return chosen;
}
