#pragma once

#include "cli/command.h"
#include "cli/imageselection.h"

#include <optional>

// write FILE[@ADDR]...: downloads images (raw, Intel HEX, S-record, ELF) as the window does, with
// the window's frames, key rules and refusals; optionally verifies them by read-back, starts the
// program, and runs the download at a faster rate.
// verify FILE[@ADDR]...: the read-back alone: what a download of the images would have left on
// the target is compared with what is there; nothing is written.
class ImageCommand : public Command
{
    Q_DECLARE_TR_FUNCTIONS(ImageCommand)

public:
    enum class Mode { Write, Verify };

    explicit ImageCommand(Mode mode) : mode(mode) {}

    QString name() const override;
    QString syntax() const override;
    QString summary() const override;
    QList<Example> examples() const override;
    QString details() const override;
    QList<QCommandLineOption> options() const override;
    bool prepare(const CommandInput &input, TargetJob &job, QString *error) override;
    QStringList plan() const override { return planLines; }
    QJsonObject resultFields(const TargetResult &result) const override;
    QStringList resultNotes(const TargetResult &result) const override;

private:
    bool prepareFastBaud(const CommandInput &input, TargetJob &job, QString *error) const;

    Mode mode;
    ImageSelection selection;
    bool verifying = false;
    QStringList planLines;
};
