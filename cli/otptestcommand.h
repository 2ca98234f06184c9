#pragma once

#include "cli/command.h"

// otp-test ADDR WORDS [--mode ones|random]: has the boot loader test WORDS words of OTP memory.
class OtpTestCommand : public Command
{
    Q_DECLARE_TR_FUNCTIONS(OtpTestCommand)

public:
    // The most words the OTP test dialog offers.
    static constexpr quint32 MaxWords = 16384;

    QString name() const override { return QStringLiteral("otp-test"); }
    QString syntax() const override { return QStringLiteral("ADDR WORDS [--mode ones|random]"); }
    QString summary() const override;
    QList<Example> examples() const override;
    QList<QCommandLineOption> options() const override;
    bool prepare(const CommandInput &input, TargetJob &job, QString *error) override;
    QJsonObject resultFields(const TargetResult &result) const override;

private:
    quint32 address = 0;
    quint32 words = 0;
    bool random = false;
};
