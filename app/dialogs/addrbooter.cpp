/*
 * Wraps a spin box that starts at the given address and whose current value address() returns.
 */
#include "app/dialogs/addrbooter.h"

#include "ui_addrbooter.h"

AddrBooter::AddrBooter(int address, QWidget *parent) : QDialog(parent), ui(new Ui::AddrBooter)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->okBtn->setProperty("primary", true);
    ui->cancelBtn->setProperty("secondary", true);
    ui->addrSpin->setValue(address);
    connect(ui->okBtn, &QPushButton::clicked, this, &QDialog::accept);
    // Closing a visible QDialog rejects it, so this button and the window's own close button end
    // the same way.
    connect(ui->cancelBtn, &QPushButton::clicked, this, &QDialog::close);
}

AddrBooter::~AddrBooter() = default;

quint32 AddrBooter::address() const
{
    return static_cast<quint32>(ui->addrSpin->value());
}
