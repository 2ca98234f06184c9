/*
 * Presents a file descriptor as an unbuffered, write-only QIODevice that does not close the
 * descriptor itself.
 */
#include "cli/descriptoroutput.h"

#include "operations/savedfile.h"

#include <cstring>

DescriptorOutput::DescriptorOutput(int descriptor, std::function<bool()> stopped)
    : descriptor(descriptor), stopped(std::move(stopped))
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 DescriptorOutput::readData(char *, qint64)
{
    return -1;
}

qint64 DescriptorOutput::writeData(const char *data, qint64 size)
{
    WriteWaitRules rules;
    rules.stopped = stopped;
    // Success reports the whole size, never a partial count; any other result is an error number
    // that strerror turns into the device's error string.
    const int error = SavedFile::writeAll(descriptor, data, size, rules);
    if (error == 0)
        return size;
    setErrorString(QString::fromLocal8Bit(std::strerror(error)));
    return -1;
}
