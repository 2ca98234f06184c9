#include "protocol/status.h"

#include <QCoreApplication>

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
    return QCoreApplication::translate("ResponseStatus", "错误[%1]：%2")
        .arg(QString::number(status), message);
}
