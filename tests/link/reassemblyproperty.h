#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// Turns arbitrary bytes into a received stream cut into pieces, feeds it to ResponseAssembler
// one piece at a time as the link does, and checks the outcome:
// - always: the kept bytes are exactly the tail of what was fed, every response taken is a
//   stretch of the stream that begins with the magic and is as long as its header says, and
//   no byte that begins a magic is ever skipped;
// - for streams built of responses and stray bytes without the magic's first byte: every
//   response is found, whole and in order.
// Returns an empty string when all holds, else what went wrong.
QString checkReassembly(const std::uint8_t *data, std::size_t size);
