#pragma once

#include "engine/framesource.h"

#include <QByteArray>
#include <QtGlobal>

// The download requests of one image, made when they are due from one copy of its bytes: one per
// 1024 bytes, the first carrying the load address, each chunk transformed with the key.
class DownloadChunks : public FrameSource
{
public:
    DownloadChunks(quint8 type, quint32 address, const QByteArray &bytes, quint32 key);

    int count() const override;
    Frame frame(int index) const override;
    // The chunk as the first of the rest of the image: the flag and its own address. The key
    // transforms each 4-byte word from a chunk's start, so a keyed chunk is the same bytes.
    Frame restartFrame(int index) const override;
    int carriedBytes(int index) const override;

    // The image bytes as the target keeps them: transformed with the key (each chunk completed
    // to whole words when keyed).
    QByteArray wireBytes() const;
    qint64 wireSize() const;

    bool writesImage() const override { return true; }
    quint32 imageAddress() const override { return address; }
    qint64 imageWireSize() const override { return wireSize(); }
    QByteArray imageWireBytes(qint64 from, int size) const override;

private:
    QByteArray chunk(int index) const;

    quint8 type;
    quint32 address;
    QByteArray bytes; // shared with whoever loaded the image
    quint32 key;
};
