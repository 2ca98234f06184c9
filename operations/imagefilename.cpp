/*
 * Derives a raw image's load address from the number at the end of its file name.
 */
#include "operations/imagefilename.h"

#include "operations/numberparser.h"

#include <QFileInfo>

quint32 loadAddressFromFileName(const QString &path, quint32 baseAddress)
{
    constexpr quint32 OffsetSpan = 0x10000; // bytes: only the number's low 16 bits count
    const QString addressText = QFileInfo(path).baseName().section(QLatin1Char('_'), -1);
    bool ok = false;
    const quint32 offset = parseNumber(addressText, &ok);
    // A number of 0x12000 is reduced to 0x2000.
    return baseAddress + (ok ? offset % OffsetSpan : 0);
}
