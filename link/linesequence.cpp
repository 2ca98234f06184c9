/*
 * Converts line sequences between their text and a list of steps. parse() first swaps a preset
 * name for its steps, then splits at the commas and hands each token to parseStep(), stopping at
 * the first one refused. text() goes the other way through stepText() and writes "none" for an
 * empty sequence, which parse() reads back as such.
 */
#include "link/linesequence.h"

#include <QPair>

namespace
{

// The wirings named after what each line drives. In the reset presets the target starts while
// its boot pin is held, then the pin is let go.
const QList<QPair<QString, QString>> &presets()
{
    // Presets are kept as text and pass through the same parser and limits as typed steps. The
    // list is static, so the returned reference stays valid.
    static const QList<QPair<QString, QString>> list = {
        {QStringLiteral("none"), QString()},
        {QStringLiteral("dtr-reset-rts-boot"),
         QStringLiteral("rts=1,dtr=1,wait=100,dtr=0,wait=50,rts=0")},
        {QStringLiteral("rts-reset-dtr-boot"),
         QStringLiteral("dtr=1,rts=1,wait=100,rts=0,wait=50,dtr=0")},
        {QStringLiteral("dtr-reset"), QStringLiteral("dtr=1,wait=100,dtr=0")},
        {QStringLiteral("rts-reset"), QStringLiteral("rts=1,wait=100,rts=0")},
    };
    return list;
}

std::optional<LineSequence::Step> parseStep(const QString &token)
{
    const int equals = token.indexOf(QLatin1Char('='));
    // Covers both a missing equals sign (-1) and a missing name (0).
    if (equals <= 0)
        return std::nullopt;
    const QString name = token.left(equals).trimmed().toLower();
    const QString value = token.mid(equals + 1).trimmed();
    bool ok = false;
    const int number = value.toInt(&ok, 10);
    // toInt() takes a sign, so "+1" and "-0" have to be refused by their first character. With
    // negatives gone, a wait needs only its upper limit checked: 0 and 10000 pass, 10001 does not.
    if (!ok || value.startsWith(QLatin1Char('+')) || value.startsWith(QLatin1Char('-')))
        return std::nullopt;
    LineSequence::Step step;
    if (name == QLatin1String("dtr") || name == QLatin1String("rts")) {
        if (number != 0 && number != 1)
            return std::nullopt;
        step.kind = name == QLatin1String("dtr") ? LineSequence::Step::Kind::Dtr
                                                 : LineSequence::Step::Kind::Rts;
    } else if (name == QLatin1String("wait")) {
        if (number > LineSequence::MaxWaitMs)
            return std::nullopt;
        step.kind = LineSequence::Step::Kind::Wait;
    } else {
        return std::nullopt;
    }
    step.value = number;
    return step;
}

} // namespace

std::optional<LineSequence> LineSequence::parse(const QString &text, QString *badToken)
{
    auto refuse = [badToken](const QString &token) -> std::optional<LineSequence> {
        if (badToken)
            *badToken = token;
        return std::nullopt;
    };
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return refuse(text);
    QString steps = trimmed;
    // Ignores case, so "DTR-Reset" finds its preset; text that matches no name stays as it is and
    // is read as steps.
    for (const auto &preset : presets())
        if (preset.first.compare(trimmed, Qt::CaseInsensitive) == 0)
            steps = preset.second;

    LineSequence sequence;
    // Blank input was refused above, so only the preset "none" gets here with nothing to do: a
    // valid, empty sequence.
    if (steps.isEmpty())
        return sequence;
    // Empty parts are kept, so a trailing comma as in "dtr=1," yields an empty token, which
    // parseStep() refuses.
    const QStringList tokens = steps.split(QLatin1Char(','));
    // With 65 tokens, the one at index 64, the first beyond the limit, is reported.
    if (tokens.size() > MaxSteps)
        return refuse(tokens.at(MaxSteps).trimmed());
    for (const QString &token : tokens) {
        const std::optional<Step> step = parseStep(token);
        if (!step)
            return refuse(token.trimmed());
        sequence.steps << *step;
    }
    return sequence;
}

QStringList LineSequence::presetNames()
{
    QStringList names;
    for (const auto &preset : presets())
        names << preset.first;
    return names;
}

// Unlike parse(), matches the name in its exact case. An empty result means either "none" or an
// unknown name.
QString LineSequence::presetSteps(const QString &name)
{
    for (const auto &preset : presets())
        if (preset.first == name)
            return preset.second;
    return QString();
}

QString LineSequence::stepText(const Step &step)
{
    switch (step.kind) {
    case Step::Kind::Dtr:
        return QStringLiteral("dtr=%1").arg(step.value);
    case Step::Kind::Rts:
        return QStringLiteral("rts=%1").arg(step.value);
    case Step::Kind::Wait:
        break;
    }
    return QStringLiteral("wait=%1").arg(step.value);
}

QString LineSequence::text() const
{
    if (steps.isEmpty())
        return QStringLiteral("none");
    QStringList parts;
    for (const Step &step : steps)
        parts << stepText(step);
    return parts.join(QLatin1Char(','));
}
