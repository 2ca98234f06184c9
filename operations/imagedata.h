#pragma once

#include <QByteArray>
#include <QMap>
#include <QtGlobal>

// The data of an image file by address, gathered piece by piece while the file is parsed:
// pieces may come in any order, but no byte may be given twice.
class ImageData
{
public:
    // Adds bytes at address. When any of them is already held nothing is added, false is
    // returned and *overlap (if given) is the first address held twice. Empty bytes add nothing.
    bool add(quint64 address, const QByteArray &bytes, quint64 *overlap = nullptr);

    bool isEmpty() const { return pieces.isEmpty(); }

    // The data as contiguous runs, keyed and sorted by start address; pieces that meet end to
    // start are joined, a gap of one byte or more starts a new run.
    QMap<quint64, QByteArray> runs() const;

private:
    QMap<quint64, QByteArray> pieces; // by start address, never empty, never overlapping
};
