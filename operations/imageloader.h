#pragma once

#include "operations/imagedata.h"
#include "operations/imageformat.h"
#include "operations/loadedimage.h"

#include <QList>
#include <QString>

#include <optional>

// Loads an image file of any supported format into the images that a download sends, for the
// window and the command line alike. Loading is all or nothing: a file with any fault gives a
// refusal and no image.
class ImageLoader
{
public:
    struct Result {
        ImageFormat format = ImageFormat::Raw; // the format the file was read as
        QList<LoadedImage> images;             // sorted by address; empty after a refusal
        QString error;                         // the refusal, naming the file; empty on success

        bool ok() const { return error.isEmpty(); }
    };

    // Reads the file at path in the given format; without one, in the format of its extension,
    // and by its content when the extension names none.
    //
    // Raw files give their bytes as one image with NoMemoryType at address 0 (none when the file
    // is empty): the caller places them, as it always has. Files of the other formats give one
    // image per contiguous run of data at its own address, typed by the memory area holding it;
    // such a file without any data is refused.
    static Result load(const QString &path, std::optional<ImageFormat> format = std::nullopt);

    // The images of parsed data, one per run, each typed by the area that holds it (RAM, Flash
    // or OTP). Returns the refusal (naming fileName) for a run that starts outside every area or
    // runs past the end of its own, else an empty string; images is set only on success.
    static QString placeInAreas(const ImageData &data, const QString &fileName,
                                QList<LoadedImage> &images);
};
