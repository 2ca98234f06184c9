#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class OTPDialog;
}

// Modal dialog that collects the range and the mode of an OTP test run by the boot loader.
class OTPDialog : public QDialog
{
    Q_OBJECT

public:
    explicit OTPDialog(QWidget *parent = nullptr);
    ~OTPDialog() override;

    quint32 address() const;
    quint16 wordCount() const;
    // OtpTestAllOnes (0) for the all-'1' test, OtpTestRandom (0x10) for random values.
    quint16 testMode() const;

private:
    std::unique_ptr<Ui::OTPDialog> ui;
};
