#pragma once

#include "engine/framesource.h"
#include "protocol/frame.h"

#include <QList>
#include <QVector>

#include <initializer_list>
#include <memory>
#include <optional>

// The request frames of a task run, in the order they go out: frames given one by one, and
// frames of sources that make them when they are due (a download's chunks, from one copy of the
// image). A value: copies share the frames and the sources.
class FrameList
{
public:
    FrameList() = default;
    FrameList(const QList<Frame> &frames); // NOLINT: a list of frames is a frame list
    FrameList(std::initializer_list<Frame> frames);

    int size() const { return total; }
    bool isEmpty() const { return total == 0; }
    Frame at(int index) const;
    Frame first() const { return at(0); }
    Frame last() const { return at(total - 1); }
    // See FrameSource::restartFrame and FrameSource::carriedBytes.
    Frame restartFrame(int index) const;
    int carriedBytes(int index) const;
    // The frames from index on, as a run that starts again there sends them: the first as
    // restartFrame(index), the others as they are. Shares the frames and sources.
    FrameList from(int index) const;

    // The image whose chunks hold the frame at index, when a source that writes one made it.
    struct ImageSpan {
        int first = 0; // index of its first chunk in this list
        int last = 0;  // and of its last
        // The first chunk here goes as a restart in the middle of the image (the list is what
        // is left of an earlier run's): the image is not known to be whole on the target.
        bool startsResumed = false;
        int firstChunk = 0; // the index in source of the chunk at first
        std::shared_ptr<const FrameSource> source;
    };
    std::optional<ImageSpan> imageSpan(int index) const;

    void append(const Frame &frame);
    void append(const FrameList &frames);
    void append(std::shared_ptr<const FrameSource> source);
    FrameList &operator<<(const Frame &frame)
    {
        append(frame);
        return *this;
    }
    FrameList &operator+=(const FrameList &frames)
    {
        append(frames);
        return *this;
    }

    // Every frame made at once (for tests and small runs).
    QList<Frame> toList() const;
    bool operator==(const FrameList &other) const { return toList() == other.toList(); }

private:
    // A run of frames: given ones, or a source's from its offset-th on (the first of them as
    // its restart frame when offset is not 0).
    struct Part {
        QList<Frame> frames;
        std::shared_ptr<const FrameSource> source;
        int offset = 0;
        int size() const { return source ? source->count() - offset : frames.size(); }
    };

    // The part holding index, the index within it and the index of the part's first frame.
    const Part &partAt(int index, int *within, int *start = nullptr) const;
    // A frame given by itself, as the first of the rest (see restartFrame).
    Frame restartGiven(const Part &part, int within, int index) const;

    QVector<Part> parts;
    int total = 0;
};
