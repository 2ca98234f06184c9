#pragma once

#include <QCommandLineOption>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

class QCommandLineParser;

// Reads the numbers and names of command arguments by the tool's rules (parseNumber: decimal,
// 0x hexadecimal, 0b binary; lengths also with k and M), each refusal naming the argument.
class ArgumentReader
{
    Q_DECLARE_TR_FUNCTIONS(ArgumentReader)

public:
    explicit ArgumentReader(QString *error) : error(error) {}

    std::optional<quint32> number(const QString &what, const QString &text);
    // A number from min to max.
    std::optional<quint32> number(const QString &what, const QString &text, quint32 min,
                                  quint32 max);
    // A length in bytes, 1 or more, with an optional k or M.
    std::optional<quint32> length(const QString &what, const QString &text);
    // A rate of the target's UART (bits/s).
    std::optional<qint32> rate(const QString &what, const QString &text);
    // A memory type by name: ram, flash or otp.
    std::optional<quint8> memoryType(const QString &what, const QString &text);
    // A clock source by name: default, rc24m, xtal24m or dpll48m; the index of its entry.
    std::optional<int> clockSource(const QString &what, const QString &text);

    // The positional arguments number from min to max (-1: no limit).
    bool count(const QStringList &arguments, int min, int max, const QString &syntax);
    // --msb and --lsb: bit numbers 0 to 31, LSB not above MSB; 31 and 0 when not given.
    bool bitField(const QCommandLineParser &parser, quint8 *msb, quint8 *lsb);
    static QList<QCommandLineOption> bitFieldOptions();

    // The names memoryType accepts, by MemoryType.
    static QString memoryTypeName(quint8 type);
    // The syntax of a command without arguments, for count().
    static QString noArguments();

private:
    template <typename T> std::optional<T> refuse(const QString &text)
    {
        if (error && error->isEmpty())
            *error = text;
        return std::nullopt;
    }

    QString *error;
};
