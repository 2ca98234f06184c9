#pragma once

#include "operations/imagedata.h"
#include "operations/imageformat.h"
#include "operations/loadedimage.h"

#include <QList>
#include <QString>

#include <optional>

// Loads an image file of any supported format into the images that a download sends, for the
// window and the command line alike. Loading is all or nothing: a file with any fault gives a
// refusal and no image. Only regular files are images: devices, FIFOs and folders are refused
// without being read.
class ImageLoader
{
public:
    struct Result {
        ImageFormat format = ImageFormat::Raw; // the format the file was read as
        QList<LoadedImage> images;             // sorted by address; empty after a refusal
        QString error;                         // the refusal, naming the file; empty on success
        QByteArray sha256; // of the file's bytes as read for these images

        bool ok() const { return error.isEmpty(); }
    };

    // The largest image file of any format that is read, by the window and the command line
    // alike (an ELF file's debugging data makes it far larger than its image).
    static constexpr qint64 MaxFileBytes = 256 * 1024 * 1024; // bytes

    // The format the file will be read in (imageFormatOf its name and first bytes), without
    // loading it; no images. Refused when the file is there but is no regular file; one that
    // cannot be read is named by its extension (raw without one), and refused when it is loaded.
    static Result identify(const QString &path);

    // Reads the file at path in the given format; without one, in imageFormatOf its name and
    // content.
    //
    // Raw files give their bytes as one image with NoMemoryType at address 0 (none when the file
    // is empty): the caller places them, as it always has. Files of the other formats give one
    // image per contiguous run of data at its own address, typed by the memory area holding it;
    // such a file without any data is refused.
    static Result load(const QString &path, std::optional<ImageFormat> format = std::nullopt);

    // Reads a raw file that goes to address in the area of type: one image there (none when the
    // file is empty). Refused unread when the address lies outside that area, the file would run
    // past the area's end, or it is larger than MaxFileBytes.
    static Result loadRaw(const QString &path, quint8 type, quint32 address);

    // The refusal of size bytes (from fileName) at address for the area of type: the address
    // lies outside the area, or the bytes run past its end (memoryAreaEnd: Flash's last block,
    // the next area's base for RAM, the end of the address space for OTP). Empty when they fit.
    static QString areaRefusal(const QString &fileName, quint8 type, quint32 address, quint64 size);

    // The images of parsed data, one per run, each typed by the area that holds it (RAM, Flash
    // or OTP). Returns the refusal (naming fileName) for a run that starts outside every area or
    // runs past the end of its own, else an empty string; images is set only on success.
    static QString placeInAreas(const ImageData &data, const QString &fileName,
                                QList<LoadedImage> &images);
};
