#pragma once

#include <QString>
#include <QtGlobal>

// The load address that a raw image's file name gives. A number after the base name's last '_'
// (the base name being the file name up to its first '.'), or the whole base name when it holds
// no '_', moves the image within the first 64 KiB above baseAddress: app_0x2000.bin goes to
// baseAddress + 0x2000. A name without such a number gives baseAddress.
quint32 loadAddressFromFileName(const QString &path, quint32 baseAddress);
