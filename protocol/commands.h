#pragma once

#include <QtGlobal>

// Command codes of the boot loader requests.
enum CommandCode : quint8 {
    Handshake = 0,
    Download = 1,
    Erase = 3,
    Boot = 4,
    Read = 5,
    Write = 6,
    OtpTest = 7,
};

// Parameters.
constexpr quint16 ReadRegister = 0x0000;
constexpr quint16 ReadMemory = 0x0010;
constexpr quint16 FirstChunkFlag = 0x0400;
constexpr quint16 OtpTestAllOnes = 0x0000;
constexpr quint16 OtpTestRandom = 0x0010;

// The largest memory read whose response length (4 + 4 bytes a word) fits the 16-bit field.
constexpr int MaxMemoryReadWords = (0xFFFF - 4) / 4; // 16382 words

// Writing this pseudo register changes the target's UART clock source and rate.
constexpr quint32 UartConfigAddress = 0x41001111;

// Memory areas of the target; NoMemoryType when no area is chosen.
enum MemoryType : quint8 {
    Ram = 0,
    Flash = 1,
    Otp = 2,
};
constexpr quint8 NoMemoryType = 255;

constexpr quint32 RamBaseAddress = 0x00001000;
constexpr quint32 FlashBaseAddress = 0x10000000;
constexpr quint32 OtpBaseAddress = 0x1F800000;

constexpr quint32 FlashBlockSize = 4096; // bytes per erase block
constexpr quint16 FlashBlockCount = 128; // blocks of the Flash area (512 KiB)

// How far each memory area reaches from its base address. Flash has the size its blocks give.
// RAM and OTP have no size of their own: a target has as much of them as it has, so each area
// runs up to the next area's base (RAM up to Flash) or to the end of the 32-bit address space
// (OTP). These are bounds on addresses, never sizes to allocate; whatever lies past a target's
// real end it refuses itself.
constexpr quint32 RamAreaSize = FlashBaseAddress - RamBaseAddress;  // bytes (just under 256 MiB)
constexpr quint32 FlashAreaSize = FlashBlockSize * FlashBlockCount; // bytes (512 KiB)
constexpr quint32 OtpAreaSize = quint32((quint64(1) << 32) - OtpBaseAddress); // bytes (3.5 GiB)

// Base address of a memory type, 0 for none or an unknown value.
constexpr quint32 memoryBaseAddress(quint8 type)
{
    return type == Ram     ? RamBaseAddress
           : type == Flash ? FlashBaseAddress
           : type == Otp   ? OtpBaseAddress
                           : 0;
}

// Size in bytes of the area of a memory type, 0 for none or an unknown value.
constexpr quint32 memoryAreaSize(quint8 type)
{
    return type == Ram     ? RamAreaSize
           : type == Flash ? FlashAreaSize
           : type == Otp   ? OtpAreaSize
                           : 0;
}

// The first address past the area of a memory type (2^32 for OTP), 0 for none or an unknown value.
constexpr quint64 memoryAreaEnd(quint8 type)
{
    const quint32 size = memoryAreaSize(type);
    return size == 0 ? 0 : quint64(memoryBaseAddress(type)) + size;
}

// The memory type whose area holds the address, NoMemoryType when no area does.
constexpr quint8 memoryTypeAt(quint64 address)
{
    for (quint8 type : {Ram, Flash, Otp}) {
        const quint64 base = memoryBaseAddress(type);
        if (address >= base && address - base < memoryAreaSize(type))
            return type;
    }
    return NoMemoryType;
}
