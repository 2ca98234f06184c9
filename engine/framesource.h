#pragma once

#include "protocol/frame.h"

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
};
