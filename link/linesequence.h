#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

// Steps on the port's modem lines (DTR and RTS levels, timed waits) that reset a board or put it
// into its boot loader, as boards that wire those lines to their reset and boot pins need. Level
// 1 asserts a line (QSerialPort::setDataTerminalReady(true)), 0 releases it.
class LineSequence
{
public:
    struct Step {
        enum class Kind { Dtr, Rts, Wait };
        Kind kind = Kind::Wait;
        int value = 0; // the level (0 or 1) of a line, or the milliseconds of a wait
        bool operator==(const Step &other) const
        {
            return kind == other.kind && value == other.value;
        }
    };

    static constexpr int MaxWaitMs = 10000; // one wait's longest
    static constexpr int MaxSteps = 64;

    // A preset's name ("dtr-reset-rts-boot", "none", ...) or steps such as
    // "dtr=1,rts=1,wait=100,rts=0,wait=50,dtr=0". Nullopt on bad input, with the token that is
    // wrong in badToken (the whole text when it is empty).
    static std::optional<LineSequence> parse(const QString &text, QString *badToken = nullptr);
    // The presets' names, and their steps as parse reads them.
    static QStringList presetNames();
    static QString presetSteps(const QString &name);

    QList<Step> steps;

    bool isEmpty() const { return steps.isEmpty(); }
    // The steps as parse reads them ("dtr=1,wait=100,dtr=0"); "none" when there are none.
    QString text() const;
    static QString stepText(const Step &step);
    bool operator==(const LineSequence &other) const { return steps == other.steps; }
};

Q_DECLARE_METATYPE(LineSequence)
