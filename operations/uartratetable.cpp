#include "operations/uartratetable.h"

quint32 uartSettingWord(int clockIndex, quint32 rateCode)
{
    const quint32 selector =
        clockIndex > 0 ? static_cast<quint32>(clockIndex - 1) & 0xFF : DefaultClockSelector;
    return (selector << 24) | (rateCode & 0x00FFFFFF);
}
