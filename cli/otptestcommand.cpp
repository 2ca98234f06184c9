/*
 * Turns the arguments of otp-test into a job of a single OTP test frame. prepare checks both
 * numbers and the mode before it stores them in the members, and resultFields reports those
 * members without looking at the target's result, so it relies on an earlier prepare that
 * succeeded.
 */
#include "cli/otptestcommand.h"

#include "cli/argumentreader.h"
#include "protocol/commands.h"
#include "protocol/requests.h"

#include <QCommandLineParser>

namespace
{

const QString ModeOption = QStringLiteral("mode");

} // namespace

QString OtpTestCommand::summary() const
{
    return tr("让引导程序从 ADDR 起测试 WORDS 个 32 位 OTP 字，使用全 1 或随机值。");
}

QList<Command::Example> OtpTestCommand::examples() const
{
    return {
        {QStringLiteral("bootldr otp-test 0x1F800000 16"), tr("用全 1 测试 OTP 开头的 16 个字。")},
        {QStringLiteral("bootldr otp-test 0x1F800000 1024 --mode random"),
         tr("用随机值测试 1024 个字。")},
    };
}

QList<QCommandLineOption> OtpTestCommand::options() const
{
    return {{ModeOption, tr("ones（每一位都为 1，默认）或 random。"), QStringLiteral("MODE")}};
}

bool OtpTestCommand::prepare(const CommandInput &input, TargetJob &job, QString *error)
{
    ArgumentReader read(error);
    if (!read.count(input.arguments, 2, 2, syntax()))
        return false;
    const std::optional<quint32> at = read.number(QStringLiteral("ADDR"), input.arguments.at(0));
    // WORDS is read only when ADDR was valid, so the error stays the one about ADDR. The limits 1
    // to 16384 also let the count fit the quint16 of the request.
    const std::optional<quint32> count =
        at ? read.number(QStringLiteral("WORDS"), input.arguments.at(1), 1, MaxWords)
           : std::nullopt;
    if (!count)
        return false;
    // Lower case lets RANDOM pass as random. Without --mode the value is empty, which passes the
    // check and ends as all ones.
    const QString mode = input.parser->value(ModeOption).toLower();
    if (!mode.isEmpty() && mode != QLatin1String("ones") && mode != QLatin1String("random")) {
        *error = tr("--mode：“%1”不是 ones 或 random").arg(input.parser->value(ModeOption));
        return false;
    }
    address = *at;
    words = *count;
    random = mode == QLatin1String("random");
    job = TargetJob();
    job.frames = {otpTestRequest(random ? OtpTestRandom : OtpTestAllOnes, address, quint16(words))};
    return true;
}

QJsonObject OtpTestCommand::resultFields(const TargetResult &) const
{
    return {{QStringLiteral("address"), qint64(address)},
            {QStringLiteral("words"), qint64(words)},
            {QStringLiteral("mode"), random ? QStringLiteral("random") : QStringLiteral("ones")}};
}
