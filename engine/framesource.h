#pragma once

#include "protocol/frame.h"

#include <QByteArray>
#include <QtGlobal>

// Request frames made when they are due rather than all at once: a download's chunks cut from
// one copy of its image. Safe to use from any thread once made (const throughout).
class FrameSource
{
public:
    virtual ~FrameSource() = default;

    virtual int count() const = 0;
    virtual Frame frame(int index) const = 0;
    // The frame as it must go out when a run starts again at it: a download chunk becomes the
    // first chunk of what is left of its image, carrying its own load address. Other frames are
    // sent as they are.
    virtual Frame restartFrame(int index) const { return frame(index); }
    // The image bytes the frame carries (a download chunk's, without its address); 0 for other
    // frames. Cheaper than building the frame.
    virtual int carriedBytes(int index) const = 0;

    // Sources whose frames write one image (a download's chunks) say where it lands and what the
    // target keeps of it, so that it can be read back whole.
    virtual bool writesImage() const { return false; }
    virtual quint32 imageAddress() const { return 0; }
    virtual qint64 imageWireSize() const { return 0; }
    // size bytes of what the target keeps, from offset from of the image.
    virtual QByteArray imageWireBytes(qint64 from, int size) const
    {
        Q_UNUSED(from)
        Q_UNUSED(size)
        return QByteArray();
    }
};
