#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Writes bytes to a test's own file at path and returns the path; a file that cannot be written
// ends the test program at once, since every check after it would be about nothing.
inline QString writeTestFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}
