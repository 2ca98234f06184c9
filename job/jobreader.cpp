/*
 * Checks single JSON values of a job file and converts them to C++ types. Each reader takes a
 * value and the path of its key, and returns the converted value or an empty optional along with a
 * refusal. Only the first refusal is stored, with its line, so a caller may go on reading after a
 * failure without losing the original cause. Numbers in text share one parser, parseJobNumber.
 */
#include "job/jobreader.h"

#include "job/jobfile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace
{

constexpr double LargestExactDouble = 9007199254740992.0; // 2^53: JSON numbers above are inexact
// Enough digits for the largest value of each size: 4294967295 has 10 decimal digits and
// 18446744073709551615 has 20. Leading zeros count towards these limits.
constexpr int MaxHex32Digits = 8;
constexpr int MaxDecimal32Digits = 10;
constexpr int MaxHex64Digits = 16;
constexpr int MaxDecimal64Digits = 20;

// A number in a text by the job file's one rule: decimal digits (leading zeros change nothing),
// or 0x and hexadecimal digits, blanks around them ignored; at most the digits of bits bits.
std::optional<quint64> parseJobNumber(const QString &text, int bits)
{
    const QString clean = text.trimmed();
    const int hexDigits = bits == 64 ? MaxHex64Digits : MaxHex32Digits;
    const int decimalDigits = bits == 64 ? MaxDecimal64Digits : MaxDecimal32Digits;
    const QRegularExpression hex(QStringLiteral("^0[xX]([0-9a-fA-F]{1,%1})$").arg(hexDigits));
    const QRegularExpression decimal(QStringLiteral("^[0-9]{1,%1}$").arg(decimalDigits));
    const QRegularExpressionMatch hexMatch = hex.match(clean);
    // Stays false when neither pattern matches, so an empty text, "-1" and "1e3" are all refused
    // below.
    bool ok = false;
    quint64 value = 0;
    if (hexMatch.hasMatch())
        value = hexMatch.captured(1).toULongLong(&ok, 16);
    else if (decimal.match(clean).hasMatch())
        value = clean.toULongLong(&ok, 10); // fails on overflow
    // The digit limit alone does not suffice: "4294967296" has 10 digits but exceeds 32 bits, and
    // 20 nines overflow 64 bits, which toULongLong reports through ok.
    if (!ok || (bits == 32 && value > std::numeric_limits<quint32>::max()))
        return std::nullopt;
    return value;
}

} // namespace

// The folder comes from the job file's absolute path, so relative names in the job do not depend
// on the current directory.
JobReader::JobReader(const QString &path, const JsonKeyLines &lines)
    : path(path), lines(lines), folder(QFileInfo(path).absoluteDir())
{
}

// Offers the rule for numbers in text, at 64 bits, to callers that have no JSON value.
std::optional<quint64> JobReader::numberText(const QString &text)
{
    return parseJobNumber(text, 64);
}

QString JobReader::listSeparator()
{
    return QCoreApplication::translate("Job", "、");
}

// Later messages are dropped, since they may only follow from the first failure.
void JobReader::keep(const QString &key, const QString &text)
{
    if (error.isEmpty())
        error = JobFile::refusal(path, lines.line(key), text);
}

// QJsonObject returns its keys sorted, so of several unknown keys the alphabetically first is
// named, not the first in the file. The comparison is case-sensitive: "Images" is unknown.
bool JobReader::onlyKnownKeys(const QJsonObject &object, const QString &at,
                              const QStringList &known)
{
    const QStringList keys = object.keys();
    for (const QString &key : keys) {
        if (!known.contains(key)) {
            refuse(JsonKeyLines::child(at, key),
                   QCoreApplication::translate("Job", "未知的键 %1（可用的键：%2）")
                       .arg(JsonKeyLines::child(at, key), known.join(listSeparator())));
            return false;
        }
    }
    return true;
}

bool JobReader::require(const QJsonObject &object, const QString &at, const QString &key)
{
    if (object.contains(key))
        return true;
    // The refusal is placed at the enclosing object, because a missing key has no line of its own.
    refuse(at, QCoreApplication::translate("Job", "缺少 %1").arg(JsonKeyLines::child(at, key)));
    return false;
}

std::optional<QJsonObject> JobReader::object(const QJsonValue &value, const QString &key)
{
    if (!value.isObject())
        return refuse<QJsonObject>(key,
                                   QCoreApplication::translate("Job", "%1 应为对象 {…}").arg(key));
    return value.toObject();
}

std::optional<QString> JobReader::text(const QJsonValue &value, const QString &key)
{
    if (!value.isString())
        return refuse<QString>(key,
                               QCoreApplication::translate("Job", "%1 应为文本 \"…\"").arg(key));
    return value.toString();
}

std::optional<QString> JobReader::filePath(const QJsonValue &value, const QString &key)
{
    const std::optional<QString> name = text(value, key);
    // A blank name is refused because it would otherwise resolve to the folder or to a name of
    // spaces. Other names are not trimmed.
    if (name && name->trimmed().isEmpty())
        return refuse<QString>(key, QCoreApplication::translate("Job", "%1 不能为空").arg(key));
    // In the folder /jobs, "../fw/a.hex" becomes /fw/a.hex, while an absolute name keeps its
    // place. Whether the file exists is not checked.
    return name ? std::optional<QString>(QDir::cleanPath(folder.absoluteFilePath(*name)))
                : std::nullopt;
}

std::optional<bool> JobReader::boolean(const QJsonValue &value, const QString &key)
{
    if (!value.isBool())
        return refuse<bool>(key,
                            QCoreApplication::translate("Job", "%1 应为 true 或 false").arg(key));
    return value.toBool();
}

std::optional<quint64> JobReader::number(const QJsonValue &value, const QString &key, quint64 max)
{
    std::optional<quint64> number;
    if (value.isDouble()) {
        const double d = value.toDouble();
        // The range is tested before the cast, as converting a negative or too large double to
        // quint64 is undefined. Larger values have to come as text, and 1.5 fails the floor test.
        if (d >= 0 && d <= LargestExactDouble && std::floor(d) == d)
            number = quint64(d);
    } else if (value.isString()) {
        number = parseJobNumber(value.toString(), 64);
    }
    if (!number || *number > max)
        return refuse<quint64>(
            key, QCoreApplication::translate(
                     "Job", "%1 应为 0 到 %2 之间的整数（数字，或 \"0x…\" 形式的文本）")
                     .arg(key)
                     .arg(max));
    return number;
}

// Both forms end in the same refusal when they do not fit: 4294967296 is one too large, as a
// number or as text.
std::optional<quint32> JobReader::address(const QJsonValue &value, const QString &key)
{
    if (value.isString()) {
        if (const std::optional<quint64> parsed = parseJobNumber(value.toString(), 32))
            return quint32(*parsed);
    } else if (value.isDouble()) {
        const double d = value.toDouble();
        if (d >= 0 && d <= std::numeric_limits<quint32>::max() && std::floor(d) == d)
            return quint32(d);
    }
    return refuse<quint32>(
        key, QCoreApplication::translate("Job", "%1 应为 32 位地址，如 \"0x10000000\"").arg(key));
}

// Unlike number, this takes only JSON numbers, so "3" in quotes is refused. The bounds are
// compared as doubles, which hold every int exactly, before the cast.
std::optional<int> JobReader::integer(const QJsonValue &value, const QString &key, int min, int max)
{
    const double d = value.toDouble(-1);
    if (!value.isDouble() || std::floor(d) != d || d < min || d > max)
        return refuse<int>(key, QCoreApplication::translate("Job", "%1 应为 %2 到 %3 之间的整数")
                                    .arg(key)
                                    .arg(min)
                                    .arg(max));
    return int(d);
}

// Returns the position in names, which callers cast to an enumerator or use as an index, so the
// order of names is part of the contract. Matching is case-sensitive.
std::optional<int> JobReader::choice(const QJsonValue &value, const QString &key,
                                     const QStringList &names)
{
    const int index = value.isString() ? names.indexOf(value.toString()) : -1;
    if (index < 0)
        return refuse<int>(key, QCoreApplication::translate("Job", "%1 应为 %2 之一")
                                    .arg(key, names.join(listSeparator())));
    return index;
}
