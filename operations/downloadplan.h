#pragma once

#include "engine/taskrun.h"
#include "operations/eraseblocks.h"
#include "operations/identityread.h"
#include "operations/imageformat.h"
#include "protocol/frame.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// One image of a download: where it goes and where its bytes come from.
struct DownloadImage {
    quint8 type = 0;     // MemoryType
    quint32 address = 0; // load address
    QString path;        // the file, named in messages
    // The image's bytes when they were loaded already; without them the file at path is read.
    std::optional<QByteArray> bytes;
    // The file's format; a raw file (or none given) is read whole as one image. A file of a
    // format that carries its own addresses is loaded again, and this image is the segment-th of
    // its images in address order.
    std::optional<ImageFormat> format;
    int segment = 0;
};

// One image of a planned download as a summary names it.
struct PlannedImage {
    QString fileName;
    quint8 type = 0;     // MemoryType
    quint32 address = 0; // load address
    qint64 size = 0;     // the image's own bytes
    // The CRC-32 of those bytes as they are before any key: with the file at hand, a sum of the
    // keyed bytes would give the key away.
    quint32 crc = 0;
};

// Everything a download sends, built before the first frame goes out; or why nothing may go.
struct DownloadPlan {
    FrameList frames;
    QList<TaskRun::ReadBack> readBacks; // the read-back checks among frames, when verifying
    QList<PlannedImage> images;         // the images sent (or read back), in list order
    int erasedBlocks = 0;               // Flash blocks erased before the first chunk
    QString error;                      // not empty: nothing may be sent

    bool ok() const { return error.isEmpty(); }
};

// Options of a download besides its images.
struct DownloadOptions {
    quint32 key = 0;     // XOR key of the image bytes; 0 sends them as they are
    bool verify = false; // read every image back after the last chunk
    // False: no download requests, only the read-backs (with verify) of what a download of the
    // same images would leave on the target.
    bool sendImages = true;
    std::optional<quint32> bootAddress; // a boot request at the end (after verification)
    // Before anything is written (and only when the images are sent): the Flash blocks erased.
    EraseScope erase = EraseScope::None;
    // The device's identity read first of all, before the erase.
    std::optional<IdentityRead> identity;
};

// Builds the frames of all images in list order, after the identity read and the erase when the
// options ask for them (one erase request for each run of consecutive blocks). An image that cannot
// be read or loaded, one whose file no longer holds it, one outside its memory type's area or
// running past its end, or one that would be written over an image before it (as the bytes of one
// file may not overlap, neither may those of the images of a download), refuses the whole download,
// naming the file. A raw file is read only when it fits its area. A verification reads back what
// each image's range holds once every image is written (a later image may cover the bytes that
// complete a keyed last chunk), in whole words that stay inside the area, comparing only that
// range. Empty images send nothing; when nothing at all is left to send, that is the error. Pure
// apart from reading the files; safe on any thread.
DownloadPlan planDownload(const QList<DownloadImage> &images, const DownloadOptions &options);
