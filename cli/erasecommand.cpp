/*
 * Checks ADDR and BLOCKS and turns them into a single erase request. prepare keeps both numbers
 * for resultFields, so it has to succeed first.
 */
#include "cli/erasecommand.h"

#include "cli/argumentreader.h"
#include "operations/eraseblocks.h"
#include "operations/hextext.h"
#include "protocol/requests.h"

QString EraseCommand::summary() const
{
    return tr("擦除 BLOCKS 个 4 KiB 的 Flash 块：从包含 ADDR 的块开始，最多到 Flash 的末尾。");
}

QList<Command::Example> EraseCommand::examples() const
{
    return {
        {QStringLiteral("bootldr erase 0x10000000 1"), tr("擦除 Flash 的第一个块。")},
        {QStringLiteral("bootldr erase 0x10004000 16"), tr("从 0x10004000 起擦除 64 KiB。")},
    };
}

bool EraseCommand::prepare(const CommandInput &input, TargetJob &job, QString *error)
{
    ArgumentReader read(error);
    if (!read.count(input.arguments, 2, 2, syntax()))
        return false;
    const std::optional<quint32> at = read.number(QStringLiteral("ADDR"), input.arguments.at(0));
    if (!at)
        return false;
    // Counts the blocks from the one holding ADDR to the end of Flash; less than 1 means the
    // address lies outside.
    const qint64 left = eraseBlocksLeft(*at);
    if (left < 1) {
        *error = tr("ADDR：0x%1 不在 Flash 内（0x%2 到 0x%3）")
                     .arg(hexAddressText(*at), hexAddressText(FlashBaseAddress),
                          hexAddressText(FlashBaseAddress + FlashAreaSize - 1));
        return false;
    }
    // The blocks left are the upper limit: with 3 left, BLOCKS may be 1 to 3. The check above
    // makes the cast to unsigned harmless.
    const std::optional<quint32> count =
        read.number(QStringLiteral("BLOCKS"), input.arguments.at(1), 1, quint32(left));
    if (!count)
        return false;
    // Stored only after every check, so a refused line leaves the fields unchanged.
    address = *at;
    blocks = *count;
    job = TargetJob();
    job.frames = {eraseRequest(address, blocks)};
    return true;
}

QJsonObject EraseCommand::resultFields(const TargetResult &) const
{
    // QJsonValue has no constructor for unsigned 32-bit numbers; qint64 holds their full range.
    return {{QStringLiteral("address"), qint64(address)},
            {QStringLiteral("blocks"), qint64(blocks)}};
}
