/*
 * Judges the answers to read requests and words the failures of runs that got none. A register
 * read needs at least 4 bytes, a memory read the exact length asked for, and only then are its
 * bytes compared with a read-back. Length comes first because the comparison reports no difference
 * for data that is merely short. Other requests pass without a look at their data.
 */
#include "engine/runanswers.h"

#include "engine/lateanswers.h"
#include "engine/readbacks.h"
#include "protocol/commands.h"
#include "protocol/frameview.h"

#include <QCoreApplication>

std::optional<RunAnswers::Failure> RunAnswers::check(const Frame &request,
                                                     const QByteArray &response,
                                                     const TaskRun::ReadBack *readBack)
{
    const FrameView view(request);
    const QByteArray data = FrameView(response).data();
    if (view.code() != Read)
        return std::nullopt;
    if (view.parameter() == ReadRegister) {
        if (data.size() < 4)
            return Failure{
                RunOutcome::BadResponse,
                QCoreApplication::translate("TaskRunner", "错误：寄存器读取的响应不完整")};
        return std::nullopt;
    }
    if (view.parameter() != ReadMemory)
        return std::nullopt;
    const int asked = LateAnswers::answerDataLength(request);
    // Here showData stays false: only the data of a short read without a read-back is shown.
    if (data.size() > asked)
        return Failure{
            RunOutcome::BadResponse,
            QCoreApplication::translate(
                "TaskRunner", "错误：内存读取的响应比请求的长：收到 %1 字节，请求 %2 字节")
                .arg(data.size())
                .arg(asked)};
    if (data.size() < asked)
        // What came is shown, and said to be short; it never passes a verification.
        return Failure{RunOutcome::BadResponse,
                       QCoreApplication::translate(
                           "TaskRunner", "错误：内存读取的响应不完整：收到 %1 字节，请求 %2 字节")
                           .arg(data.size())
                           .arg(asked),
                       readBack == nullptr};
    if (readBack) {
        const int differs = ReadBacks::firstDifference(*readBack, data);
        if (differs >= 0)
            return Failure{
                // The offset counts from the read-back's address, not from the start of the
                // answer: offset 3 from 0x20000002 is reported as 0x20000005.
                RunOutcome::VerifyFailed,
                QCoreApplication::translate("TaskRunner", "校验失败：0x%1")
                    .arg(QString::number(readBack->address + quint32(differs), 16).toUpper())};
    }
    return std::nullopt;
}

QString RunAnswers::unconfirmed(const Frame &request)
{
    if (FrameView(request).code() == Write)
        return QCoreApplication::translate("TaskRunner",
                                           "无应答：写入可能已执行，也可能未执行（不会重复写入）");
    return QCoreApplication::translate("TaskRunner",
                                       "无应答：读取可能已在目标上执行（寄存器读取不会重复）");
}

// The first sign that applies decides: frames with bad checksums, then garbage, then silence. A
// silent reconnect gets the plain time-out text, without the advice on power, wiring and boot
// mode.
QString RunAnswers::handshakesRanOut(const LineStats &line, qint32 baud, bool reconnecting)
{
    if (line.badFrames > 0)
        return QCoreApplication::translate("TaskRunner",
                                           "操作超时：收到校验和错误的帧，线路可能有干扰");
    if (line.garbage())
        return QCoreApplication::translate(
                   "TaskRunner", "操作超时：收到的数据无法组成帧，可能是波特率不匹配（当前 %1）")
            .arg(baud);
    if (reconnecting)
        return QCoreApplication::translate("TaskRunner", "操作超时");
    return QCoreApplication::translate("TaskRunner",
                                       "操作超时：线路上没有任何数据，请检查电源、连线和启动模式");
}
