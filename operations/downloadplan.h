#pragma once

#include "engine/taskrun.h"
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
    // The image's bytes when they were loaded already (from a HEX, S-record or ELF file); without
    // them the file at path is read whole as a raw image.
    std::optional<QByteArray> bytes;
};

// Everything a download sends, built before the first frame goes out; or why nothing may go.
struct DownloadPlan {
    QList<Frame> frames;
    QList<TaskRun::ReadBack> readBacks; // the read-back checks among frames, when verifying
    QString error;                      // not empty: nothing may be sent
    qint64 imageBytes = 0;              // image bytes of the images (sent, or only read back)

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
};

// Builds the frames of all images in list order. An image that cannot be read, or a Flash image
// that would run past the end of the Flash area, refuses the whole download, naming the file.
// Empty images send nothing; when nothing at all is left to send, that is the error. Pure apart
// from reading the files; safe on any thread.
DownloadPlan planDownload(const QList<DownloadImage> &images, const DownloadOptions &options);
