#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class UartSetting;
}

// Modal dialog that chooses the clock source and the baud rate of the target's UART.
class UartSetting : public QDialog
{
    Q_OBJECT

public:
    // Proposes baud when it is one of the rates offered, else the first rate.
    UartSetting(int baud, QWidget *parent = nullptr);
    ~UartSetting() override;

    int selectedBaud() const;
    // The word to write to the target's UART configuration register for the current choices.
    quint32 uartSettingWord() const;

private:
    std::unique_ptr<Ui::UartSetting> ui;
};
