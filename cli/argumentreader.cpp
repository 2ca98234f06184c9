/*
 * Turns the text of command arguments into checked values. A reader that cannot use its text
 * passes a message to refuse() and returns an empty optional. Since refuse() writes only while the
 * error string is still empty, the first refusal is the one the user gets to see. The ranged
 * number() builds on the plain one, and bitField() on the ranged one.
 */
#include "cli/argumentreader.h"

#include "operations/numberparser.h"
#include "operations/uartratetable.h"
#include "protocol/commands.h"

#include <QCommandLineParser>
#include <QStringList>

namespace
{

// The position is the value clockSource() returns, so the order matters. Names stay in lower case,
// because the text is lowered before it is looked up.
const QStringList ClockNames = {QStringLiteral("default"), QStringLiteral("rc24m"),
                                QStringLiteral("xtal24m"), QStringLiteral("dpll48m")};

QString rateList()
{
    QStringList rates;
    for (const UartRate &rate : UartRateTable)
        rates << QString::number(rate.baud);
    return rates.join(QStringLiteral(", "));
}

} // namespace

std::optional<quint32> ArgumentReader::number(const QString &what, const QString &text)
{
    bool ok = false;
    const quint32 value = parseNumber(text, &ok);
    if (!ok)
        return refuse<quint32>(
            tr("%1：“%2”不是 32 位数字（十进制、0x 十六进制或 0b 二进制）").arg(what, text));
    return value;
}

std::optional<quint32> ArgumentReader::number(const QString &what, const QString &text, quint32 min,
                                              quint32 max)
{
    const std::optional<quint32> value = number(what, text);
    // An empty value was already refused by the plain number(), so only a parsed one is compared.
    // Both ends are allowed.
    if (value && (*value < min || *value > max))
        return refuse<quint32>(tr("%1：%2 不在 %3 到 %4 之间").arg(what, text).arg(min).arg(max));
    return value;
}

std::optional<quint32> ArgumentReader::length(const QString &what, const QString &text)
{
    bool ok = false;
    const quint32 value = parseLength(text, &ok);
    if (!ok || value == 0)
        return refuse<quint32>(
            tr("%1：“%2”不是 1 字节以上的长度（数字，可以带 k 表示 1024 字节或 M 表示 1048576 "
               "字节）")
                .arg(what, text));
    return value;
}

std::optional<qint32> ArgumentReader::rate(const QString &what, const QString &text)
{
    bool ok = false;
    const quint32 value = parseNumber(text, &ok);
    // The limit keeps the cast to qint32 from turning a large number negative: 4294967295 would
    // become -1. Such a number is refused like any rate missing from the table.
    const std::optional<UartRate> rate =
        ok && value <= 0x7FFFFFFF ? uartRateFor(qint32(value)) : std::nullopt;
    if (!rate)
        return refuse<qint32>(tr("%1：“%2”不是目标支持的波特率（%3）").arg(what, text, rateList()));
    return rate->baud;
}

std::optional<quint8> ArgumentReader::memoryType(const QString &what, const QString &text)
{
    // Compares with the names memoryTypeName() gives, so both directions share one spelling. Case
    // is ignored: "FLASH" gives Flash.
    for (quint8 type : {Ram, Flash, Otp})
        if (text.compare(memoryTypeName(type), Qt::CaseInsensitive) == 0)
            return type;
    return refuse<quint8>(tr("%1：“%2”不是存储器类型（ram、flash 或 otp）").arg(what, text));
}

std::optional<int> ArgumentReader::clockSource(const QString &what, const QString &text)
{
    const int index = ClockNames.indexOf(text.toLower());
    if (index < 0)
        return refuse<int>(
            tr("%1：“%2”不是时钟源（%3）").arg(what, text, ClockNames.join(QStringLiteral(", "))));
    return index;
}

QString ArgumentReader::noArguments()
{
    return tr("无");
}

QString ArgumentReader::memoryTypeName(quint8 type)
{
    return type == Ram     ? QStringLiteral("ram")
           : type == Flash ? QStringLiteral("flash")
           : type == Otp   ? QStringLiteral("otp")
                           : QString();
}

bool ArgumentReader::count(const QStringList &arguments, int min, int max, const QString &syntax)
{
    // A negative max means no upper limit, which is why it is tested before the sizes are
    // compared.
    if (arguments.size() >= min && (max < 0 || arguments.size() <= max))
        return true;
    // at(max) is the first surplus argument: with max 1 and the arguments "0x1000 5", index 1
    // names "5".
    if (max >= 0 && arguments.size() > max)
        refuse<bool>(tr("多余的参数“%1”（参数为：%2）").arg(arguments.at(max), syntax));
    else
        refuse<bool>(tr("缺少参数（参数为：%1）").arg(syntax));
    return false;
}

QList<QCommandLineOption> ArgumentReader::bitFieldOptions()
{
    return {
        {QStringLiteral("msb"), tr("位段的最高位，0 到 31（默认 31）。"), QStringLiteral("N")},
        {QStringLiteral("lsb"), tr("位段的最低位，0 到 MSB（默认 0）。"), QStringLiteral("N")},
    };
}

bool ArgumentReader::bitField(const QCommandLineParser &parser, quint8 *msb, quint8 *lsb)
{
    constexpr quint32 HighestBit = 31;
    std::optional<quint32> high = HighestBit;
    std::optional<quint32> low = 0;
    if (parser.isSet(QStringLiteral("msb")))
        high = number(QStringLiteral("--msb"), parser.value(QStringLiteral("msb")), 0, HighestBit);
    if (parser.isSet(QStringLiteral("lsb")))
        low = number(QStringLiteral("--lsb"), parser.value(QStringLiteral("lsb")), 0, HighestBit);
    // Both options are read before this test. If both are bad, the message is still the one about
    // --msb, which came first.
    if (!high || !low)
        return false;
    // Compared after the defaults are filled in, so --msb 7 alone gives bits 7 to 0, and --lsb 8
    // alone gives 31 to 8. The outputs are written only when everything holds.
    if (*low > *high) {
        refuse<bool>(tr("--lsb %1 大于 --msb %2").arg(*low).arg(*high));
        return false;
    }
    *msb = quint8(*high);
    *lsb = quint8(*low);
    return true;
}
