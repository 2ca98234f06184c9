#pragma once

#include "operations/loadedimage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// Image bytes carried by every download request but the last of a file.
constexpr int ChunkSize = 1024; // bytes

// Transforms a chunk with a 32-bit key, group of four bytes by group of four (little-endian word
// XOR key). A partial last group is completed with zero bytes first, so the result's length is
// the chunk's length rounded up to a multiple of 4. A zero key leaves the chunk as it is.
QByteArray xorChunk(const QByteArray &chunk, quint32 key);

// The download requests of one image file in file order: one per ChunkSize bytes, the first one
// carrying loadAddress. Every chunk is transformed with xorChunk and the key. A file that cannot be
// read, or an empty one, gives an empty list.
QList<QByteArray> buildDownloadFrames(quint32 loadAddress, quint8 type, const QString &path,
                                      quint32 key);

// The image bytes a download request carries (after the load address on a first chunk).
QByteArray downloadChunkImageBytes(const QByteArray &frame);
// Their count, without copying them.
int downloadChunkImageSize(const QByteArray &frame);
// The download requests of an image already loaded, cut and transformed the same way, the first
// one carrying the image's address and every one its memory type. No bytes give an empty list.
QList<QByteArray> buildDownloadFrames(const LoadedImage &image, quint32 key);

// What the key field admits: an optional "0x" or "0X" and one to eight hexadecimal digits.
QString keyPattern();

// Reads the typed key: one to eight hexadecimal digits, with or without a "0x" or "0X" prefix.
// Anything else, the empty text included, gives no key.
std::optional<quint32> parseKeyText(const QString &text);
