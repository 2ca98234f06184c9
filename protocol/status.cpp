/*
 * Turns a response status and a refused request into text for the user. statusText looks up the
 * status line; refusalText puts such a line after a phrase that requestText derives from the
 * request's own bytes, read through FrameView. The lookups go through the translation context
 * "ResponseStatus" at the time of the call, so the language follows the translators installed
 * then.
 */
#include "protocol/status.h"

#include "protocol/commands.h"
#include "protocol/frameview.h"

#include <QCoreApplication>

// QT_TRANSLATE_NOOP marks the texts for extraction and leaves them untranslated; statusText
// translates on use. An entry's position is its status value, so reordering changes meanings.
const std::array<const char *, 6> statusMessages = {
    QT_TRANSLATE_NOOP("ResponseStatus", "执行成功"),
    QT_TRANSLATE_NOOP("ResponseStatus", "指令头校验和错误"),
    QT_TRANSLATE_NOOP("ResponseStatus", "消息体校验和错误"),
    QT_TRANSLATE_NOOP("ResponseStatus", "Unknown error"),
    QT_TRANSLATE_NOOP("ResponseStatus", "下载写入校验和错误"),
    QT_TRANSLATE_NOOP("ResponseStatus", "不支持的命令类型"),
};

QString statusText(int status)
{
    const bool known = status >= 0 && status < static_cast<int>(statusMessages.size());
    const QString message =
        known ? QCoreApplication::translate("ResponseStatus",
                                            statusMessages[static_cast<size_t>(status)])
              : QCoreApplication::translate("ResponseStatus", "未定义的状态码");
    // Both values go in with one arg call, so a place marker inside the message would stay as it
    // is.
    return QCoreApplication::translate("ResponseStatus", "错误[%1]：%2")
        .arg(QString::number(status), message);
}

namespace
{

QString hexAddress(quint32 address)
{
    // toUpper runs before the prefix is added, which keeps the x small: 0x1F800000.
    return QStringLiteral("0x") +
           QStringLiteral("%1").arg(address, 8, 16, QLatin1Char('0')).toUpper();
}

// What the request asks for, as the object of "the target refused ...".
QString requestText(const QByteArray &request)
{
    const FrameView view(request);
    const quint32 address = view.word(0).value_or(0);
    // Memory reads and OTP tests give a 16-bit count of words after the address.
    const QByteArray payload = view.data();
    // The count sits in payload bytes 4 and 5, hence the test for six bytes.
    const int count = payload.size() >= 6 ? readLe16(payload.constData() + 4) : 0;
    switch (view.code()) {
    case Handshake:
        return QCoreApplication::translate("ResponseStatus", "握手");
    case Download:
        // A later chunk has image bytes where the address would be, so it is named without one.
        if (view.parameter() & FirstChunkFlag)
            return QCoreApplication::translate("ResponseStatus", "写到 %1 的下载块")
                .arg(hexAddress(address));
        return QCoreApplication::translate("ResponseStatus", "下载块");
    case Erase:
        return QCoreApplication::translate("ResponseStatus", "从 %1 起擦除 %2 个块")
            .arg(hexAddress(address))
            .arg(view.word(1).value_or(0));
    case Boot:
        return QCoreApplication::translate("ResponseStatus", "从 %1 启动").arg(hexAddress(address));
    case Read:
        if (view.parameter() == ReadMemory)
            return QCoreApplication::translate("ResponseStatus", "读取 %1 起的 %2 个字")
                .arg(hexAddress(address))
                .arg(count);
        return QCoreApplication::translate("ResponseStatus", "读取寄存器 %1")
            .arg(hexAddress(address));
    case Write:
        if (address == UartConfigAddress)
            return QCoreApplication::translate("ResponseStatus", "UART 设置");
        return QCoreApplication::translate("ResponseStatus", "写寄存器 %1")
            .arg(hexAddress(address));
    case OtpTest:
        return QCoreApplication::translate("ResponseStatus", "测试 %1 起的 %2 个 OTP 字")
            .arg(hexAddress(address))
            .arg(count);
    default:
        return QCoreApplication::translate("ResponseStatus", "请求");
    }
}

} // namespace

QString refusalText(const QByteArray &request, const QString &statusLine)
{
    // An empty request, or one without the magic, is named by the general word for a request.
    return QCoreApplication::translate("ResponseStatus", "目标拒绝了%1：%2")
        .arg(FrameView(request).hasHeader() ? requestText(request)
                                            : QCoreApplication::translate("ResponseStatus", "请求"),
             statusLine);
}
