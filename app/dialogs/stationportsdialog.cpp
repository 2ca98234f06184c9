/*
 * Builds a list of sockets with check boxes from two lists of names and reads the ticked ones back
 * as text. The list widget holds the only state, so chosen() reflects the boxes at the moment it
 * is called.
 */
#include "app/dialogs/stationportsdialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

StationPortsDialog::StationPortsDialog(const QStringList &offered, const QStringList &chosen,
                                       QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("stationPortsDialog"));
    setWindowTitle(tr("选择插座"));
    auto *layout = new QVBoxLayout(this);
    auto *hint = new QLabel(tr("勾选工位的插座，每个一块：usb-serial: 按适配器的序列号，usb-path: "
                               "按插入的位置（重新插入后仍是同一个插座），或按端口名。"),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("stationPortList"));
    list->setAccessibleName(tr("插座"));
    // Earlier choices come first and keep their order, even those not offered now; offered names
    // follow unless already present. Chosen A, C with offered B, C gives A, C, B, with A and C
    // ticked.
    QStringList names = chosen;
    for (const QString &name : offered)
        if (!names.contains(name))
            names << name;
    for (const QString &name : qAsConst(names)) {
        // Constructing the item with the list as parent appends it and gives the list ownership.
        auto *item = new QListWidgetItem(name, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(chosen.contains(name) ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(list, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(520, 360);
}

// The order is that of the rows, not the order of ticking, and no ticks give an empty list.
QStringList StationPortsDialog::chosen() const
{
    QStringList ticked;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            ticked << list->item(i)->text();
    return ticked;
}
