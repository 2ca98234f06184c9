#pragma once

#include <QString>
#include <array>

// Messages of the response status byte, indexed by the status; source texts of the translation
// context "ResponseStatus".
extern const std::array<const char *, 6> statusMessages;

// The status line for a non-zero status: "错误[s]：" and its message, in the language of the
// translators installed.
QString statusText(int status);
