#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui
{
class UartSetting;
}

class QComboBox;
class QLabel;

// Modal dialog that chooses the clock source and the baud rate of the target's UART, and the
// modem-line sequences driven before and after each run (a preset's name or steps).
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

    void setLineSequences(const QString &before, const QString &after);
    QString linesBefore() const;
    QString linesAfter() const;

private:
    // Accepts when both sequences read; otherwise says which step is wrong.
    void acceptIfValid();
    // The preset that drives no line, as the boxes show it ("无"), and a sequence as shown and
    // as kept.
    static QString noneText();
    static QString shownSequence(const QString &sequence);
    static QString typedSequence(const QString &shown);

    std::unique_ptr<Ui::UartSetting> ui;
    QComboBox *beforeCombo = nullptr;
    QComboBox *afterCombo = nullptr;
    QLabel *linesError = nullptr;
};
