/*
 * Packs a clock entry and a rate code into one setting word, and searches the rate table by baud
 * or by code.
 */
#include "operations/uartratetable.h"

quint32 uartSettingWord(int clockIndex, quint32 rateCode)
{
    // Entry 3 gives selector 2; with rate code 13 the word is 0x0200000D.
    const quint32 selector =
        clockIndex > 0 ? static_cast<quint32>(clockIndex - 1) & 0xFF : DefaultClockSelector;
    return (selector << 24) | (rateCode & 0x00FFFFFF);
}

std::optional<UartRate> uartRateFor(qint32 baud)
{
    for (const UartRate &rate : UartRateTable)
        if (rate.baud == baud)
            return rate;
    return std::nullopt;
}

std::optional<UartRate> uartRateForSettingWord(quint32 settingWord)
{
    for (const UartRate &rate : UartRateTable)
        if (rate.code == (settingWord & 0x00FFFFFF))
            return rate;
    return std::nullopt;
}
