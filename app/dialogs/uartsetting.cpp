#include "app/dialogs/uartsetting.h"

#include "app/widgetlook.h"
#include "operations/uartratetable.h"
#include "ui_uartsetting.h"

constexpr int RateRole = Qt::UserRole;         // bits per second, unsigned
constexpr int RateCodeRole = Qt::UserRole + 1; // code of the setting word, unsigned

UartSetting::UartSetting(int baud, QWidget *parent) : QDialog(parent), ui(new Ui::UartSetting)
{
    ui->setupUi(this);
    for (const UartRate &rate : UartRateTable) {
        ui->baudCombo->addItem(QString::number(rate.baud));
        const int i = ui->baudCombo->count() - 1;
        ui->baudCombo->setItemData(i, static_cast<uint>(rate.baud), RateRole);
        ui->baudCombo->setItemData(i, static_cast<uint>(rate.code), RateCodeRole);
    }
    const int proposed = ui->baudCombo->findText(QString::number(baud));
    if (proposed >= 0)
        ui->baudCombo->setCurrentIndex(proposed);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->okBtn->setProperty("primary", true);
    ui->cancelBtn->setProperty("secondary", true);
    styleComboPopups(this);
    connect(ui->okBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->cancelBtn, &QPushButton::clicked, this, &QDialog::close);
}

UartSetting::~UartSetting() = default;

int UartSetting::selectedBaud() const
{
    return ui->baudCombo->currentData(RateRole).toInt();
}

quint32 UartSetting::uartSettingWord() const
{
    return ::uartSettingWord(ui->clkCombo->currentIndex(),
                             ui->baudCombo->currentData(RateCodeRole).toUInt());
}
