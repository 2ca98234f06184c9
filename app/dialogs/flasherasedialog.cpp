#include "app/dialogs/flasherasedialog.h"

#include "operations/eraseblocks.h"
#include "ui_flasherasedialog.h"

FlashEraseDialog::FlashEraseDialog(QWidget *parent, quint32 baseAddress, quint16 blockTotal)
    : QDialog(parent), ui(new Ui::FlashEraseDialog), baseAddress(baseAddress),
      blockTotal(blockTotal)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->okBtn->setProperty("primary", true);
    ui->cancelBtn->setProperty("secondary", true);
    ui->addrSpin->setMinimum(static_cast<int>(baseAddress));
    limitBlocks(ui->addrSpin->value());
    connect(ui->okBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->cancelBtn, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->addrSpin, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &FlashEraseDialog::limitBlocks);
}

FlashEraseDialog::~FlashEraseDialog() = default;

quint32 FlashEraseDialog::address() const
{
    return static_cast<quint32>(ui->addrSpin->value());
}

int FlashEraseDialog::blockCount() const
{
    return ui->blocksSpin->value();
}

void FlashEraseDialog::accept()
{
    if (ui->okBtn->isEnabled())
        QDialog::accept();
}

// Whole blocks from the one that holds the address to the end of the area. At or past the end
// none is left: the count stays at 1 and the dialog cannot be confirmed.
void FlashEraseDialog::limitBlocks(int address)
{
    const qint64 left = eraseBlocksLeft(static_cast<quint32>(address), baseAddress, blockTotal);
    const bool hasBlocks = left >= 1;
    ui->blocksSpin->setMaximum(hasBlocks ? static_cast<int>(left) : 1);
    ui->blocksSpin->setEnabled(hasBlocks);
    ui->okBtn->setEnabled(hasBlocks);
}
