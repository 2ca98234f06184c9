/*
 * Supplies the whole-program examples that close the general help; the command lines stay literal,
 * and only their explanations go through translation.
 */
#include "cli/command.h"

QList<Command::Example> Command::generalExamples()
{
    return {
        {QStringLiteral("bootldr ping"), tr("连接目标：在唯一的 USB 串口适配器上握手。")},
        {QStringLiteral("BOOTLDR_PORT=/dev/ttyUSB0 bootldr write --verify --boot firmware.hex"),
         tr("下载 firmware.hex，读回校验，然后启动程序。")},
        {QStringLiteral("bootldr -p /dev/ttyUSB0 -p /dev/ttyUSB1 write --fast-baud 1500000 fw.elf"),
         tr("同时给两个目标下载，下载期间切换到 1500000 波特。")},
    };
}
