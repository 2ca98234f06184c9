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
    return QStringLiteral("Have the boot loader test WORDS 32-bit words of OTP memory from ADDR "
                          "with all ones or random values.");
}

QList<QCommandLineOption> OtpTestCommand::options() const
{
    return {{ModeOption, "ones (all bits 1, the default) or random.", "MODE"}};
}

bool OtpTestCommand::prepare(const CommandInput &input, TargetJob &job, QString *error)
{
    ArgumentReader read(error);
    if (!read.count(input.arguments, 2, 2, syntax()))
        return false;
    const std::optional<quint32> at = read.number(QStringLiteral("ADDR"), input.arguments.at(0));
    const std::optional<quint32> count =
        at ? read.number(QStringLiteral("WORDS"), input.arguments.at(1), 1, MaxWords)
           : std::nullopt;
    if (!count)
        return false;
    const QString mode = input.parser->value(ModeOption).toLower();
    if (!mode.isEmpty() && mode != QLatin1String("ones") && mode != QLatin1String("random")) {
        *error = QStringLiteral("--mode: '%1' is not ones or random")
                     .arg(input.parser->value(ModeOption));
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
