/*
 * Turns the one argument of boot into a job with a single boot request. prepare() must succeed
 * before resultFields(), which reports the address it kept.
 */
#include "cli/bootcommand.h"

#include "cli/argumentreader.h"
#include "protocol/requests.h"

QString BootCommand::summary() const
{
    return tr("在 ADDR 启动程序。");
}

QList<Command::Example> BootCommand::examples() const
{
    return {
        {QStringLiteral("bootldr boot 0x10000000"), tr("启动 Flash 中的程序。")},
        {QStringLiteral("bootldr boot 0x1000"), tr("启动 RAM 中的程序。")},
    };
}

bool BootCommand::prepare(const CommandInput &input, TargetJob &job, QString *error)
{
    ArgumentReader read(error);
    if (!read.count(input.arguments, 1, 1, syntax()))
        return false;
    const std::optional<quint32> at = read.number(QStringLiteral("ADDR"), input.arguments.at(0));
    if (!at)
        return false;
    address = *at;
    // Starts from an empty job, so nothing set in it earlier remains.
    job = TargetJob();
    job.frames = {bootRequest(address)};
    job.endsWithBoot = true;
    return true;
}

QJsonObject BootCommand::resultFields(const TargetResult &) const
{
    // qint64 holds every quint32 address as a positive number in the JSON.
    return {{QStringLiteral("address"), qint64(address)}};
}
