#include "cli/erasecommand.h"

#include "cli/argumentreader.h"
#include "operations/eraseblocks.h"
#include "operations/hextext.h"
#include "protocol/requests.h"

QString EraseCommand::summary() const
{
    return QStringLiteral("Erase BLOCKS blocks of 4 KiB of Flash, from the block that holds ADDR "
                          "to at most the end of Flash.");
}

bool EraseCommand::prepare(const CommandInput &input, TargetJob &job, QString *error)
{
    ArgumentReader read(error);
    if (!read.count(input.arguments, 2, 2, syntax()))
        return false;
    const std::optional<quint32> at = read.number(QStringLiteral("ADDR"), input.arguments.at(0));
    if (!at)
        return false;
    const qint64 left = eraseBlocksLeft(*at);
    if (left < 1) {
        *error = QStringLiteral("ADDR: 0x%1 is not in Flash (0x%2 to 0x%3)")
                     .arg(hexAddressText(*at), hexAddressText(FlashBaseAddress),
                          hexAddressText(FlashBaseAddress + FlashAreaSize - 1));
        return false;
    }
    const std::optional<quint32> count =
        read.number(QStringLiteral("BLOCKS"), input.arguments.at(1), 1, quint32(left));
    if (!count)
        return false;
    address = *at;
    blocks = *count;
    job = TargetJob();
    job.frames = {eraseRequest(address, blocks)};
    return true;
}

QJsonObject EraseCommand::resultFields(const TargetResult &) const
{
    return {{QStringLiteral("address"), qint64(address)},
            {QStringLiteral("blocks"), qint64(blocks)}};
}
