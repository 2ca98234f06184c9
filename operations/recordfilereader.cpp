/*
 * Splits a text image held in memory into lines and gives a record parser the means to decode and
 * check them. Each successful nextLine() leaves the line's text in current and its count in
 * number; decodeHex() reads current, while the refusals quote fileName and number. A parser
 * therefore has to call nextLine() first. Failures come back as a translated text, and an empty
 * string from addData() means success.
 */
#include "operations/recordfilereader.h"

#include "operations/hextext.h"

#include <QCoreApplication>

namespace
{

constexpr quint64 AddressSpaceEnd = quint64(1) << 32; // first address past 32 bits
constexpr char EndOfFileMark = 0x1A;                  // Ctrl-Z, which DOS editors append
const char ByteOrderMark[] = "\xEF\xBB\xBF";          // UTF-8, which some editors put first

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

RecordFileReader::RecordFileReader(const QByteArray &text, const QString &fileName)
    : text(text), fileName(fileName)
{
    // sizeof counts the terminating zero of the literal, hence the minus one: the array takes 4
    // bytes and reading starts at position 3.
    if (text.startsWith(ByteOrderMark))
        position = int(sizeof ByteOrderMark) - 1;
}

bool RecordFileReader::nextLine()
{
    while (position < text.size()) {
        const int start = position;
        int end = start;
        while (end < text.size() && text.at(end) != '\n' && text.at(end) != '\r')
            ++end;
        position = end;
        // Testing for '\r' and then '\n' takes "\r\n" as a single break; two separate breaks would
        // push the line numbers in the refusals too high.
        if (position < text.size() && text.at(position) == '\r')
            ++position;
        if (position < text.size() && text.at(position) == '\n')
            ++position;
        // Counted before the blank test, so the numbers match those an editor shows.
        ++number;

        // DOS end-of-file marks at the end of a line are no part of it; a line of nothing else
        // but blanks is as good as empty.
        while (end > start && text.at(end - 1) == EndOfFileMark)
            --end;
        bool blank = true;
        for (int i = start; i < end && blank; ++i)
            blank = text.at(i) == ' ' || text.at(i) == '\t' || text.at(i) == EndOfFileMark;
        if (!blank) {
            current = text.mid(start, end - start);
            return true;
        }
    }
    current.clear();
    return false;
}

bool RecordFileReader::decodeHex(int from, QByteArray &bytes) const
{
    const int digits = current.size() - from;
    // A from beyond the end makes digits negative, and an even negative count would pass the
    // parity test alone.
    if (from > current.size() || digits % 2 != 0)
        return false;
    // On a bad digit bytes is left partly filled, so its content counts only when the result is
    // true.
    bytes.resize(digits / 2);
    for (int i = 0; i < bytes.size(); ++i) {
        const int high = hexDigit(current.at(from + 2 * i));
        const int low = hexDigit(current.at(from + 2 * i + 1));
        if (high < 0 || low < 0)
            return false;
        // The first digit is the high half: "3A" gives 3 << 4 | 10, which is 0x3A.
        bytes[i] = static_cast<char>(high << 4 | low);
    }
    return true;
}

QString RecordFileReader::addData(ImageData &data, quint64 address, const QByteArray &bytes) const
{
    // The end is exclusive: 4 bytes at 0xFFFFFFFC reach exactly 2^32 and pass, 5 bytes there are
    // refused.
    if (address + quint64(bytes.size()) > AddressSpaceEnd)
        return refuse(QCoreApplication::translate("ImageLoader", "数据超出了 32 位地址范围"));
    quint64 overlap = 0;
    if (!data.add(address, bytes, &overlap))
        return refuse(QCoreApplication::translate("ImageLoader", "地址 0x%1 处的数据重复出现")
                          .arg(hexAddressText(overlap)));
    return QString();
}

QString RecordFileReader::malformed() const
{
    return refuse(QCoreApplication::translate("ImageLoader", "记录格式错误"));
}

QString RecordFileReader::badChecksum() const
{
    return refuse(QCoreApplication::translate("ImageLoader", "校验和错误"));
}

QString RecordFileReader::unsupportedType(const QString &type) const
{
    return refuse(QCoreApplication::translate("ImageLoader", "不支持的记录类型 %1").arg(type));
}

QString RecordFileReader::afterEnd() const
{
    return refuse(QCoreApplication::translate("ImageLoader", "结束记录之后还有内容"));
}

QString RecordFileReader::missingEnd() const
{
    // number stays 0 only when there was no line at all; a file of blank lines has been counted
    // and gets the other message.
    if (number == 0)
        return QCoreApplication::translate("ImageLoader", "%1：文件是空的").arg(fileName);
    return QCoreApplication::translate("ImageLoader", "%1 第 %2 行之后：文件不完整，缺少结束记录")
        .arg(fileName)
        .arg(number);
}

QString RecordFileReader::refuse(const QString &text) const
{
    return QCoreApplication::translate("ImageLoader", "%1 第 %2 行：%3")
        .arg(fileName)
        .arg(number)
        .arg(text);
}
