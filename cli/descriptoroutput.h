#pragma once

#include <QIODevice>

#include <functional>

// bootldr's standard output or error: every byte written through at once and checked, and a
// pipe or terminal that takes nothing never holding the program up once a signal came.
class DescriptorOutput : public QIODevice
{
public:
    DescriptorOutput(int descriptor, std::function<bool()> stopped);

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    int descriptor;
    std::function<bool()> stopped;
};
