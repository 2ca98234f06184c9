#pragma once

#include "job/serialnumber.h"
#include "operations/eraseblocks.h"
#include "operations/identityread.h"
#include "operations/imageformat.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// One entry of a job's image list, as the job file gives it.
//
// A raw file goes to its address, typed by type or else by the area holding the address. A file
// that carries its own addresses (HEX, S-record, ELF) gives all its runs of data at their own
// places; with segment, only that run (the segment-th in address order), optionally moved to
// address and typed by type, as a row of the window's image list.
struct JobImage {
    QString file;                      // as the job names it: relative to the job file, or absolute
    std::optional<ImageFormat> format; // none: by the extension, else by the content
    std::optional<int> segment;
    std::optional<quint32> address;
    std::optional<quint8> type; // MemoryType
    // The SHA-256 (32 bytes) the file's bytes must have; empty: any. A file that differs refuses
    // the job before anything is sent.
    QByteArray sha256{};

    bool operator==(const JobImage &other) const
    {
        return file == other.file && format == other.format && segment == other.segment &&
               address == other.address && type == other.type && sha256 == other.sha256;
    }
    bool operator!=(const JobImage &other) const { return !(*this == other); }
};

// A whole flashing job: the images and how they go onto every target. A job never holds a key,
// only where the key comes from.
struct Job {
    static constexpr int Version = 1;     // the format version a job file declares
    static constexpr int MaxRetries = 10; // retries of a frame a job may allow
    static constexpr int DefaultRetries = 2;

    QString description;
    QList<JobImage> images;
    // After the handshake, before anything is written: the device's identity read (into the
    // record), then the erase.
    std::optional<IdentityRead> identity;
    EraseScope erase = EraseScope::None;
    bool verify = false;
    // A start of the program after the download (after the verification): at startAddress,
    // else at the base of the first image's memory type.
    bool start = false;
    std::optional<quint32> startAddress;
    std::optional<qint32> fastBaud; // bits/s; the download runs at this rate
    int clockIndex = 0;             // clock source for fastBaud: 0 default, 1 RC 24M, ...
    int retries = DefaultRetries;   // how often a frame may be sent again
    QString keyVariable;            // the environment variable holding the key
    QString keyFile;                // or the file whose first line holds it
    std::optional<SerialNumber> serialNumber;
    QString report; // the report file: .csv, or .jsonl for JSON lines

    bool operator==(const Job &other) const
    {
        return description == other.description && images == other.images &&
               identity == other.identity && erase == other.erase && verify == other.verify &&
               start == other.start && startAddress == other.startAddress &&
               fastBaud == other.fastBaud && clockIndex == other.clockIndex &&
               retries == other.retries && keyVariable == other.keyVariable &&
               keyFile == other.keyFile && serialNumber == other.serialNumber &&
               report == other.report;
    }
    bool operator!=(const Job &other) const { return !(*this == other); }
};
