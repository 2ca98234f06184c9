#pragma once

#include "protocol/frame.h"

// Builders for every request the tool sends; no caller lays out a payload by hand.
Frame handshakeRequest();
Frame registerReadRequest(quint32 address, quint8 msb, quint8 lsb);
Frame registerWriteRequest(quint32 address, quint32 value, quint8 msb, quint8 lsb);
Frame memoryReadRequest(quint32 address, quint16 words);
Frame eraseRequest(quint32 address, quint32 blocks);
Frame bootRequest(quint32 address);
Frame otpTestRequest(quint16 mode, quint32 address, quint16 words);
Frame uartSettingRequest(quint32 settingWord);
// One chunk of an image; only the first chunk of a file carries the load address.
Frame downloadChunkRequest(quint8 memoryType, bool first, quint32 loadAddress,
                           const QByteArray &chunk);
