/*
 * Shows the OTP test form and turns its widgets' current values into an address, a word count and
 * a mode code; nothing is stored apart from the widgets.
 */
#include "app/dialogs/otpdialog.h"

#include "app/widgetlook.h"
#include "protocol/commands.h"
#include "ui_otpdialog.h"

OTPDialog::OTPDialog(QWidget *parent) : QDialog(parent), ui(new Ui::OTPDialog)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->okBtn->setProperty("primary", true);
    ui->cancelBtn->setProperty("secondary", true);
    // "16384" fits, with whatever font stands in for the style sheet's.
    fitSpinBoxWidth(ui->lenSpin);
    connect(ui->okBtn, &QPushButton::clicked, this, &QDialog::accept);
    // Closing a visible QDialog rejects it, so the caller's exec() does not report acceptance.
    connect(ui->cancelBtn, &QPushButton::clicked, this, &QDialog::close);
}

// Defined here, where Ui::OTPDialog is complete, as unique_ptr needs to delete it.
OTPDialog::~OTPDialog() = default;

quint32 OTPDialog::address() const
{
    return static_cast<quint32>(ui->addrSpin->value());
}

quint16 OTPDialog::wordCount() const
{
    return static_cast<quint16>(ui->lenSpin->value());
}

quint16 OTPDialog::testMode() const
{
    return ui->mode0Chk->isChecked() ? OtpTestAllOnes : OtpTestRandom;
}
