#pragma once

#include <QCoreApplication>
#include <QString>

// The reason the system gives for a failed file or device operation, in the language of the
// program's texts: the common reasons come through the translation catalogue, so that a Chinese
// sentence never carries the C library's English. A reason it does not know stays as the system
// wrote it.
class SystemErrorText
{
    Q_DECLARE_TR_FUNCTIONS(SystemErrorText)

public:
    // The reason for an errno value.
    static QString forCode(int code);
    // A reason as Qt or the C library wrote it (QFileDevice::errorString(), strerror), translated
    // when it is a common one.
    static QString translated(const QString &systemText);
    // Why the file at path could not be opened or written: its folder when that does not exist
    // (where the system says only "No such file or directory"), else the system's reason,
    // translated.
    static QString forFile(const QString &path, const QString &systemText);
};
