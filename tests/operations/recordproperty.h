#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// The properties every Intel HEX or S-record text must keep when read, whatever its bytes:
// - a refusal names the file;
// - accepted data is a list of runs that are non-empty, apart from each other (at least one byte
//   between two runs) and below 2^32, with no more data bytes than the text has digit pairs;
// - accepted data written out again in the same format reads back to the same runs.
// They are checked for the text as it is and once more with the count and checksum of every
// record line made right, so that mutated inputs get past the checksum test.
// Returns an empty string when all holds, else what went wrong.
QString checkIntelHexProperty(const std::uint8_t *data, std::size_t size);
QString checkSRecordProperty(const std::uint8_t *data, std::size_t size);
