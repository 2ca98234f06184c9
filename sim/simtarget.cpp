/*
 * Plays the target's side of the boot loader protocol on memory held in the process: a request
 * frame goes in, and a SimReply with response bytes, a note and timing comes out. process() wraps
 * carryOut(), which counts the request, applies the faults that silence it, checks the frame and
 * hands it to the code for its command. That code changes the areas, registers, rate or boot
 * address and yields a status, which carryOut() turns into a frame. Lost answers are dropped
 * afterwards in process(), so the request's effects stay. Downloads depend on order: a first chunk
 * sets the address from which later chunks go on. Nothing here locks, so callers on several
 * threads must.
 */
#include "sim/simtarget.h"

#include "operations/uartratetable.h"
#include "protocol/commands.h"
#include "protocol/frame.h"
#include "protocol/frameview.h"

#include <algorithm>
#include <array>

namespace
{

constexpr quint8 StatusOk = 0;
constexpr quint8 StatusHeaderChecksum = 1;
constexpr quint8 StatusBodyChecksum = 2;
constexpr quint8 StatusRefused = 3;
constexpr quint8 StatusUnknownCommand = 5;

constexpr quint32 PresetRegister = 0x40000000;
constexpr quint32 PresetRegisterValue = 0x0000ABCD;

constexpr quint32 UartRateCodeMask = 0x00FFFFFF;
constexpr int UartClockShift = 24;

// Accepts 0, 1, 2 and 0xFF; the last is also the value reset() gives the clock.
bool validClockSource(quint8 source)
{
    return source == 0xFF || source <= 2;
}

// A mask as wide as the field, starting at bit 0: 7..4 gives 0xF. Callers check first that lsb <=
// msb <= 31.
quint32 fieldMask(int msb, int lsb)
{
    const int width = msb - lsb + 1;
    // Shifting a 32-bit value by 32 is undefined, so the full-width field gets its mask directly.
    return width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1);
}

// A response frame in the request layout: the status in the command byte, the request's
// parameter repeated, and a body (checksum, data) when there is data to give. Not encodeFrame:
// a memory read of 0 words answers a body with no data (length 4), and an injected status may
// use all 8 bits of its byte.
QByteArray responseFrame(quint8 status, quint16 parameter, const QByteArray *data)
{
    QByteArray frame;
    appendLe32(frame, FrameMagic);
    frame.append(static_cast<char>(FrameMarker));
    frame.append(static_cast<char>(status));
    appendLe16(frame, parameter);
    // A null data pointer means no body at all, while an empty array still gets its 4 checksum
    // bytes.
    appendLe16(frame, data ? static_cast<quint16>(data->size() + BodyChecksumSize) : 0);
    // The sum covers the 10 bytes appended so far, so this must follow the length and come before
    // the body.
    appendLe16(frame, static_cast<quint16>(byteSum(frame)));
    if (data) {
        appendLe32(frame, byteSum(*data));
        frame.append(*data);
    }
    return frame;
}

} // namespace

bool SimTarget::Area::contains(quint32 address, qint64 size) const
{
    // Worked out in signed 64 bits: an address below the base gives a negative offset, and an end
    // near 4 GiB does not wrap. A size of 0 passes even one byte past the end, which callers that
    // need a real byte must check for themselves.
    const qint64 begin = qint64(address) - qint64(base);
    return size >= 0 && begin >= 0 && begin + size <= bytes.size();
}

SimTarget::SimTarget() : SimTarget(SimBehaviour()) {}

// Flash has a fixed size and starts erased; RAM and OTP start empty and get their size and fill
// from setBehaviour().
SimTarget::SimTarget(const SimBehaviour &behaviour)
    : ram{RamBaseAddress, QByteArray()}, flash{FlashBaseAddress,
                                               QByteArray(int(FlashAreaSize),
                                                          static_cast<char>(0xFF))},
      otp{OtpBaseAddress, QByteArray()}
{
    registers.insert(PresetRegister, PresetRegisterValue);
    setBehaviour(behaviour);
}

// May be called on a target in use: bytes that still fit keep their contents, and a smaller size
// cuts off the end.
void SimTarget::setBehaviour(const SimBehaviour &b)
{
    behave = b;
    const auto resize = [](Area &area, quint32 size, char fill) {
        const int old = area.bytes.size();
        area.bytes.resize(int(qMin(size, SimBehaviour::MaxAreaSize)));
        // QByteArray::resize() leaves added bytes undefined, so just those are filled: RAM with 0,
        // OTP with 0xFF.
        if (area.bytes.size() > old)
            std::fill(area.bytes.begin() + old, area.bytes.end(), fill);
    };
    resize(ram, b.ramSize, '\0');
    resize(otp, b.otpSize, static_cast<char>(0xFF));
}

// The behaviour, the faults and their counters are left alone too, so a fault set for the 5th
// request still counts the requests made before the reset.
void SimTarget::reset()
{
    ram.bytes.fill('\0');
    registers.clear();
    registers.insert(PresetRegister, PresetRegisterValue);
    rate = startRate;
    clock = 0xFF;
    nextChunkAddress.reset();
    boot.reset();
}

// The whole range must lie inside one area; a range that starts in one and runs past its end finds
// none.
SimTarget::Area *SimTarget::areaFor(quint32 address, qint64 size)
{
    for (Area *area : {&ram, &flash, &otp})
        if (area->contains(address, size))
            return area;
    return nullptr;
}

const SimTarget::Area *SimTarget::areaFor(quint32 address, qint64 size) const
{
    // Casting const away is harmless here because the other overload changes nothing itself.
    return const_cast<SimTarget *>(this)->areaFor(address, size);
}

// An empty result means either a size of 0 or a range outside the areas; use areaFor() to tell
// them apart.
QByteArray SimTarget::memory(quint32 address, int size) const
{
    const Area *area = areaFor(address, size);
    return area ? area->bytes.mid(int(address - area->base), size) : QByteArray();
}

// All or nothing: a range that does not fit writes no byte. Old and new lengths are equal, so the
// area keeps its size.
bool SimTarget::writeMemory(quint32 address, const QByteArray &bytes)
{
    Area *area = areaFor(address, bytes.size());
    if (!area)
        return false;
    area->bytes.replace(int(address - area->base), bytes.size(), bytes);
    return true;
}

quint32 SimTarget::registerValue(quint32 address) const
{
    // The UART word is put together from the live rate and clock, not taken from the register map:
    // clock 0xFF with code 0x123 reads as 0xFF000123. Registers that were never written read as 0.
    if (address == UartConfigAddress)
        return (quint32(clock) << UartClockShift) | uartRateCode(rate);
    return registers.value(address, 0);
}

void SimTarget::setRegisterValue(quint32 address, quint32 value)
{
    registers.insert(address, value);
}

void SimTarget::setFaults(const SimFaults &f)
{
    activeFaults = f;
    // Reseeding makes the same faults and the same sequence of requests draw the same random
    // losses again.
    random.seed(f.seed);
    handshakesSeen = 0;
    requestsSeen = 0;
}

bool SimTarget::chance(double probability)
{
    // Returns before drawing, so a fault that is switched off does not shift the random sequence
    // the others see.
    if (probability <= 0)
        return false;
    return std::uniform_real_distribution<double>(0, 1)(random) < probability;
}

// A rate missing from the table gives code 0, which is then what a read of the UART register
// shows.
quint32 SimTarget::uartRateCode(qint32 baud)
{
    const std::optional<UartRate> rate = uartRateFor(baud);
    return rate ? rate->code : 0;
}

std::optional<qint32> SimTarget::uartRateForCode(quint32 code)
{
    const std::optional<UartRate> rate = uartRateForSettingWord(code);
    if (!rate || rate->code != code)
        return std::nullopt; // bits above the code's 24 would be another word
    return rate->baud;
}

// For callers that want just the bytes: the note and the timing are dropped, but counters and
// faults work as in process().
QByteArray SimTarget::handleRequest(const QByteArray &request)
{
    return process(request).response;
}

SimReply SimTarget::process(const QByteArray &request)
{
    const FrameView view(request);
    const bool uartSwitch =
        view.code() == Write && view.word(0) == std::optional<quint32>(UartConfigAddress);
    SimReply reply = carryOut(request);
    // Already silent: the reason in the note stays, and no random number is drawn for losing it.
    if (reply.response.isEmpty())
        return reply;
    // A refused switch changed nothing, so loseSwitchAnswer leaves its answer alone.
    const bool done = FrameView(reply.response).status() == StatusOk;
    if (activeFaults.loseSwitchAnswer && uartSwitch && done) {
        reply.response.clear();
        reply.note =
            QStringLiteral("no answer: the switch's answer lost (switched: %1)").arg(reply.note);
    } else if ((activeFaults.lostAnswer > 0 && requestsSeen == activeFaults.lostAnswer) ||
               chance(activeFaults.loseAnswers)) {
        // Just the bytes are cleared. busyMs stays, so SimPort still holds back the next request
        // while a Flash chunk is being programmed.
        reply.response.clear();
        reply.note = QStringLiteral("no answer: lost (%1)").arg(reply.note);
    }
    return reply;
}

SimReply SimTarget::carryOut(const QByteArray &request)
{
    SimReply reply;
    // Taken before the command runs, because a UART setting changes rate further down.
    reply.answerRate = rate;
    const FrameView view(request);
    const quint8 code = view.code();
    const quint16 parameter = view.parameter();

    // Counted ahead of every check, so damaged and refused frames also move the count for
    // silentRequest, lostAnswer and lateRequest.
    ++requestsSeen;
    if (activeFaults.lateRequest > 0 && requestsSeen == activeFaults.lateRequest)
        reply.extraDelayMs = activeFaults.lateMs;
    // Returns before the command is carried out, so the target's memory and settings stay
    // untouched, unlike with lostAnswer.
    if (activeFaults.silentRequest > 0 && requestsSeen == activeFaults.silentRequest) {
        reply.note =
            QStringLiteral("no answer: silent request fault (request %1)").arg(requestsSeen);
        return reply;
    }
    if (code == Handshake && view.hasHeader()) {
        ++handshakesSeen;
        // With ignoreHandshakes at 2, handshakes 1 and 2 stay silent and the 3rd is answered. The
        // checksum is not checked yet, so a damaged handshake counts as well.
        if (handshakesSeen <= activeFaults.ignoreHandshakes) {
            reply.note = QStringLiteral("no answer: ignored handshake %1 of %2")
                             .arg(handshakesSeen)
                             .arg(activeFaults.ignoreHandshakes);
            return reply;
        }
    }

    // Builds the frame into reply and returns it. A note set earlier is kept; the plain status
    // text is used when there is none.
    auto answer = [&](quint8 status, const QByteArray *data = nullptr) {
        // Data of the target's own where the protocol fixes none (all but a read's status 0).
        QByteArray own;
        if (behave.answerData > 0 && !(code == Read && status == StatusOk)) {
            own.resize(behave.answerData);
            // The counter runs on from one answer to the next: with 4 bytes each, an answer ending
            // in 3 is followed by one starting with 4.
            for (char &c : own)
                c = char(answerDataCounter++);
            data = &own;
        }
        reply.response = responseFrame(status, parameter, data);
        if (reply.note.isEmpty())
            reply.note = QStringLiteral("status %1").arg(status);
        return reply;
    };

    // The size test must come first: it keeps the marker and checksum reads from running past the
    // end of a short request.
    if (!view.hasHeader() || static_cast<quint8>(request.at(4)) != FrameMarker ||
        readLe16(request.constData() + HeaderChecksumOffset) !=
            quint16(byteSum(request.left(HeaderChecksumOffset)))) {
        reply.note = QStringLiteral("header checksum or marker wrong");
        return answer(StatusHeaderChecksum);
    }
    const int length = view.length();
    // The size must match exactly, so trailing bytes are refused too: length 10 needs a request of
    // 22 bytes. Lengths 1 to 3 cannot hold the body checksum.
    if (request.size() != HeaderSize + length || (length > 0 && length < BodyChecksumSize)) {
        reply.note = QStringLiteral("length field does not match the body");
        return answer(StatusBodyChecksum);
    }
    const QByteArray payload = length > 0 ? request.mid(DataOffset) : QByteArray();
    if (length > 0 && readLe32(request.constData() + HeaderSize) != byteSum(payload)) {
        reply.note = QStringLiteral("body checksum wrong");
        return answer(StatusBodyChecksum);
    }
    // Placed after the frame checks and before the command runs: a damaged frame still gets its
    // own status, and a command answered this way changes nothing.
    if (activeFaults.errorCommand >= 0 && code == activeFaults.errorCommand) {
        reply.note = QStringLiteral("error status fault for command %1").arg(code);
        return answer(activeFaults.errorStatus);
    }

    QByteArray data;
    // Kept apart from data being empty: a successful read of 0 words must still answer with a
    // body.
    bool hasData = false;
    const quint8 status = [&] {
        switch (code) {
        case Handshake:
            reply.note = QStringLiteral("handshake");
            return StatusOk;
        case Download: {
            const quint8 s = download(parameter, payload, &reply.note);
            // Bits 8 and 9 of the parameter name the memory type. A refused chunk programs nothing
            // and so costs no time.
            if (s == StatusOk && (quint8(parameter >> 8) & 0x03) == Flash)
                reply.busyMs = behave.flashChunkMs;
            return s;
        }
        case Erase:
            return erase(payload, &reply.note);
        case Boot:
            if (payload.size() != 4) {
                reply.note = QStringLiteral("boot: payload is not one address");
                return StatusRefused;
            }
            // The address is just remembered; the target goes on serving requests as before.
            boot = readLe32(payload.constData());
            reply.note = QStringLiteral("boot at 0x%1").arg(*boot, 8, 16, QChar('0'));
            return StatusOk;
        case Read: {
            const quint8 s = read(parameter, payload, &data, &reply.note);
            hasData = s == StatusOk;
            return s;
        }
        case Write:
            return write(payload, &reply.note);
        case OtpTest:
            return otpTest(parameter, payload, &reply.note);
        default:
            reply.note = QStringLiteral("unknown command %1").arg(code);
            return StatusUnknownCommand;
        }
    }();
    return answer(status, hasData ? &data : nullptr);
}

// Stores one chunk. The first carries its load address in its first 4 bytes; later ones are all
// data and go where the one before ended. A refusal forgets that position, so the download must
// start again with a first chunk.
quint8 SimTarget::download(quint16 parameter, const QByteArray &payload, QString *note)
{
    const quint8 type = quint8(parameter >> 8) & 0x03;
    const bool first = parameter & FirstChunkFlag;
    // Bits other than the type and the first-chunk flag are refused, and so is a type above Otp,
    // since the type serves as an array index below.
    if ((parameter & ~quint16(0x0300 | FirstChunkFlag)) != 0 || type > Otp) {
        *note = QStringLiteral("download: bad parameter 0x%1").arg(parameter, 4, 16, QChar('0'));
        nextChunkAddress.reset();
        return StatusRefused;
    }
    quint32 address;
    QByteArray bytes;
    if (first) {
        // Exactly 4 bytes are enough: such a chunk sets the address and brings no data.
        if (payload.size() < 4) {
            *note = QStringLiteral("download: first chunk without a load address");
            nextChunkAddress.reset();
            return StatusRefused;
        }
        address = readLe32(payload.constData());
        bytes = payload.mid(4);
    } else {
        if (!nextChunkAddress) {
            *note = QStringLiteral("download: later chunk without a first chunk");
            return StatusRefused;
        }
        address = *nextChunkAddress;
        bytes = payload;
    }
    // Writes stay inside the area the memory type names.
    const Area *areas[] = {&ram, &flash, &otp};
    // The array's order must match the values of the memory types. Checking against the named
    // area, not any area, refuses a Flash chunk with a RAM address.
    if (!areas[type]->contains(address, bytes.size())) {
        *note = QStringLiteral("download: %1 bytes at 0x%2 outside the area of type %3")
                    .arg(bytes.size())
                    .arg(address, 8, 16, QChar('0'))
                    .arg(type);
        nextChunkAddress.reset();
        return StatusRefused;
    }
    const bool erases = first && type == Flash && behave.firstChunkErases;
    if (erases) {
        // Division rounds down to the block's start: offset 0x1234 lies in the 4 KiB block at
        // 0x1000. Just that block is erased, even when the chunk runs on into the next.
        const quint32 block = (address - FlashBaseAddress) / FlashBlockSize * FlashBlockSize;
        flash.bytes.replace(int(block), int(FlashBlockSize),
                            QByteArray(int(FlashBlockSize), char(0xFF)));
    }
    // The range was checked above, so this cannot fail. Bytes replace the old ones as given, in
    // Flash too, whether or not the block was erased.
    writeMemory(address, bytes);
    const std::optional<quint32> corrupt = activeFaults.corruptAddress;
    // The first comparison keeps the unsigned subtraction from wrapping. For a chunk at 0x2000 and
    // a corrupt address of 0x2005, byte 5 is stored inverted: 0x0F becomes 0xF0.
    if (corrupt && *corrupt >= address && *corrupt - address < quint32(bytes.size()))
        writeMemory(*corrupt, QByteArray(1, char(~bytes.at(int(*corrupt - address)))));
    // 1024 bytes at 0x2000 make the next chunk start at 0x2400. The type is not remembered; each
    // chunk names it anew and is checked against that area.
    nextChunkAddress = address + quint32(bytes.size());
    *note = QStringLiteral("download: %1 bytes at 0x%2%3")
                .arg(bytes.size())
                .arg(address, 8, 16, QChar('0'))
                .arg(first ? erases ? QStringLiteral(" (first chunk, its block erased first)")
                                    : QStringLiteral(" (first chunk)")
                           : QString());
    return StatusOk;
}

// Erases whole blocks, starting with the one that holds the address, which need not be at a
// block's start.
quint8 SimTarget::erase(const QByteArray &payload, QString *note)
{
    if (payload.size() != 8) {
        *note = QStringLiteral("erase: payload is not address and count");
        return StatusRefused;
    }
    const quint32 address = readLe32(payload.constData());
    const quint32 count = readLe32(payload.constData() + 4);
    // Must come before the block number is worked out: an address below Flash would wrap in the
    // unsigned subtraction.
    if (!flash.contains(address, 1) || count == 0) {
        *note = QStringLiteral("erase: address outside Flash or count 0");
        return StatusRefused;
    }
    const quint32 firstBlock = (address - FlashBaseAddress) / FlashBlockSize;
    // Added in 64 bits: block 1 plus a count of 0xFFFFFFFF would wrap to 0 in 32 bits and pass.
    // The check also bounds the sizes computed below.
    if (quint64(firstBlock) + count > FlashBlockCount) {
        *note = QStringLiteral("erase: %1 blocks from block %2 go beyond the end of Flash")
                    .arg(count)
                    .arg(firstBlock);
        return StatusRefused;
    }
    flash.bytes.replace(int(firstBlock * FlashBlockSize), int(count * FlashBlockSize),
                        QByteArray(int(count * FlashBlockSize), char(0xFF)));
    *note = QStringLiteral("erase: %1 blocks from 0x%2")
                .arg(count)
                .arg(FlashBaseAddress + firstBlock * FlashBlockSize, 8, 16, QChar('0'));
    return StatusOk;
}

// Fills data on success alone; the caller leaves it out of the answer when the status is a
// refusal.
quint8 SimTarget::read(quint16 parameter, const QByteArray &payload, QByteArray *data,
                       QString *note)
{
    if (parameter == ReadRegister) {
        if (payload.size() != 6) {
            *note = QStringLiteral("register read: payload is not address, MSB, LSB");
            return StatusRefused;
        }
        const quint32 address = readLe32(payload.constData());
        const int msb = quint8(payload.at(4));
        const int lsb = quint8(payload.at(5));
        // Keeps the shift below 32 and the field at least one bit wide, as fieldMask() needs.
        if (msb > 31 || lsb > msb) {
            *note = QStringLiteral("register read: bad bit field %1..%2").arg(msb).arg(lsb);
            return StatusRefused;
        }
        quint32 value = registerValue(address);
        // The field is moved down to bit 0: bits 11..8 of 0xABCD answer 0xB. The UART word is
        // answered whole, whatever field was asked for.
        if (address != UartConfigAddress)
            value = (value >> lsb) & fieldMask(msb, lsb);
        appendLe32(*data, value);
        *note = QStringLiteral("register read 0x%1[%2:%3] = 0x%4")
                    .arg(address, 8, 16, QChar('0'))
                    .arg(msb)
                    .arg(lsb)
                    .arg(value, 0, 16);
        return StatusOk;
    }
    if (parameter == ReadMemory) {
        if (payload.size() != 6) {
            *note = QStringLiteral("memory read: payload is not address and count");
            return StatusRefused;
        }
        const quint32 address = readLe32(payload.constData());
        const int words = readLe16(payload.constData() + 4);
        if (words > MaxMemoryReadWords) {
            *note = QStringLiteral("memory read: %1 words do not fit one response").arg(words);
            return StatusRefused;
        }
        // The range is checked at its full size before any shortening, so a read that runs past
        // the end is refused even when shortReads would have kept it inside.
        if (!areaFor(address, qint64(words) * 4)) {
            *note = QStringLiteral("memory read: %1 words at 0x%2 outside memory")
                        .arg(words)
                        .arg(address, 8, 16, QChar('0'));
            return StatusRefused;
        }
        *data = memory(address, words * 4);
        // Asked for 16 words with shortReads at 10, the target answers 10 of the 64 bytes. A
        // negative setting counts as 0.
        if (behave.shortReads && *behave.shortReads < data->size())
            data->truncate(qMax(0, *behave.shortReads));
        *note = QStringLiteral("memory read: %1 words at 0x%2, %3 bytes answered")
                    .arg(words)
                    .arg(address, 8, 16, QChar('0'))
                    .arg(data->size());
        return StatusOk;
    }
    *note = QStringLiteral("read: unknown parameter 0x%1").arg(parameter, 4, 16, QChar('0'));
    return StatusRefused;
}

quint8 SimTarget::write(const QByteArray &payload, QString *note)
{
    if (payload.size() != 10) {
        *note = QStringLiteral("register write: payload is not address, value, MSB, LSB");
        return StatusRefused;
    }
    const quint32 address = readLe32(payload.constData());
    const quint32 value = readLe32(payload.constData() + 4);
    const int msb = quint8(payload.at(8));
    const int lsb = quint8(payload.at(9));
    if (msb > 31 || lsb > msb) {
        *note = QStringLiteral("register write: bad bit field %1..%2").arg(msb).arg(lsb);
        return StatusRefused;
    }
    // The bit field must be valid here as well, but is otherwise ignored: the whole word is taken,
    // clock source in the top byte and rate code in the low 24 bits.
    if (address == UartConfigAddress) {
        const quint8 source = quint8(value >> UartClockShift);
        const std::optional<qint32> baud = uartRateForCode(value & UartRateCodeMask);
        // Both parts are checked before either is stored, so a refused word leaves rate and clock
        // as they were.
        if (!baud || !validClockSource(source)) {
            *note = QStringLiteral("UART setting: unknown word 0x%1").arg(value, 8, 16, QChar('0'));
            return StatusRefused;
        }
        // The answer still goes out at the old rate (the reply's answerRate).
        rate = *baud;
        clock = source;
        *note = QStringLiteral("UART setting: %1 baud, clock source 0x%2")
                    .arg(rate)
                    .arg(clock, 2, 16, QChar('0'));
        return StatusOk;
    }
    const quint32 mask = fieldMask(msb, lsb) << lsb;
    const quint32 old = registers.value(address, 0);
    // Bits outside the field are kept and value bits too high for it are dropped: writing 0x5 to
    // bits 7..4 of 0xABCD gives 0xAB5D.
    const quint32 updated = (old & ~mask) | ((value << lsb) & mask);
    registers.insert(address, updated);
    *note = QStringLiteral("register write 0x%1[%2:%3] = 0x%4")
                .arg(address, 8, 16, QChar('0'))
                .arg(msb)
                .arg(lsb)
                .arg(updated, 8, 16, QChar('0'));
    return StatusOk;
}

// Checks the request and reports success without reading or changing the OTP contents.
quint8 SimTarget::otpTest(quint16 parameter, const QByteArray &payload, QString *note)
{
    if (parameter != OtpTestAllOnes && parameter != OtpTestRandom) {
        *note = QStringLiteral("OTP test: unknown mode 0x%1").arg(parameter, 4, 16, QChar('0'));
        return StatusRefused;
    }
    if (payload.size() != 6) {
        *note = QStringLiteral("OTP test: payload is not address and count");
        return StatusRefused;
    }
    const quint32 address = readLe32(payload.constData());
    const int words = readLe16(payload.constData() + 4);
    // The second test refuses a request for 0 words just past the end, which the first lets
    // through; 0 words at an address inside OTP succeed.
    if (!otp.contains(address, qint64(words) * 4) || !otp.contains(address, 1)) {
        *note = QStringLiteral("OTP test: %1 words at 0x%2 outside OTP")
                    .arg(words)
                    .arg(address, 8, 16, QChar('0'));
        return StatusRefused;
    }
    *note = QStringLiteral("OTP test: %1 words at 0x%2").arg(words).arg(address, 8, 16, QChar('0'));
    return StatusOk;
}
