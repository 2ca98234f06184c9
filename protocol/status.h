#pragma once

#include <QByteArray>
#include <QString>
#include <array>

// Messages of the response status byte, indexed by the status; source texts of the translation
// context "ResponseStatus".
extern const std::array<const char *, 6> statusMessages;

// The status line for a non-zero status: "错误[s]：" and its message, in the language of the
// translators installed.
QString statusText(int status);

// A target's refusal as a front end reports it: which request the target refused, named with its
// address and size where the frame gives them, then the status line (statusText) as it stands.
// Without the request (one refused before it came back in a run): "the target refused the
// request".
QString refusalText(const QByteArray &request, const QString &statusLine);
