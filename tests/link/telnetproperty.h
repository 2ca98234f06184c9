#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// What must hold for any received Telnet stream: cut anywhere (at the cuts the input's own bytes
// choose), it gives the same data and the same commands as whole; and any data escaped and
// framed between commands comes out as it was. Empty when it holds, else what failed. Shared by
// the unit test and the fuzz target.
QString checkTelnetStream(const std::uint8_t *bytes, std::size_t size);
