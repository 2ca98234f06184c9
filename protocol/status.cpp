#include "protocol/status.h"

const std::array<const char *, 6> statusMessages = {
    "执行成功",      "指令头校验和错误",   "消息体校验和错误",
    "Unknown error", "下载写入校验和错误", "不支持的命令类型",
};

QString statusText(int status)
{
    const bool known = status >= 0 && status < static_cast<int>(statusMessages.size());
    const QString message = known ? QString::fromUtf8(statusMessages[static_cast<size_t>(status)])
                                  : QStringLiteral("未定义的状态码");
    return QStringLiteral("错误[") + QString::number(status) + QStringLiteral("]：") + message;
}
