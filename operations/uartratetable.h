#pragma once

#include <QtGlobal>

#include <array>
#include <optional>

// One rate the target's UART can be switched to, with the code the setting word carries for it.
struct UartRate {
    qint32 baud;  // bits per second
    quint32 code; // rate code, bits 0..23 of the setting word
};

// The rates offered for the target's UART, slowest first.
constexpr std::array<UartRate, 12> UartRateTable = {{
    {1200, 1250},
    {4800, 312},
    {9600, 156},
    {19200, 78},
    {56000, 26},
    {115200, 13},
    {128000, 0x000C000B},
    {230400, 0x00080006},
    {256000, 0x000D0005},
    {512000, 0x000F0002},
    {1000000, 0x00080001},
    {1500000, 1},
}};

// The clock source entries by index, as the command line and job files name them: 0 keeps the
// target's present source.
constexpr std::array<const char *, 4> UartClockNames = {{"default", "rc24m", "xtal24m", "dpll48m"}};

// Clock source selector of entry 0 ("default"): the target keeps its present source.
constexpr quint32 DefaultClockSelector = 0xFF;

// The word written to UartConfigAddress: the clock source selector in bits 24..31 (entry index
// minus 1, DefaultClockSelector for entry 0) and the rate code in bits 0..23.
quint32 uartSettingWord(int clockIndex, quint32 rateCode);

// The entry of UartRateTable for a rate in bits/s, none for a rate the target cannot use.
std::optional<UartRate> uartRateFor(qint32 baud);
// The entry whose rate code the bits 0..23 of a setting word carry, none for an unknown code.
std::optional<UartRate> uartRateForSettingWord(quint32 settingWord);
