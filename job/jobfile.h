#pragma once

#include "job/job.h"
#include "job/jsonkeylines.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Job files: a job as JSON text, read with refusals that name the key's path and line, and
// written back. Paths in the file are relative to the job file's folder (or absolute); in a Job
// in memory they are absolute.
class JobFile
{
public:
    static constexpr const char *Extension = "bljob"; // a job file's extension, without the dot
    static constexpr qint64 MaxFileBytes = 1 << 20;   // a larger file is no job of this tool's

    struct Parsed {
        Job job;
        JsonKeyLines lines; // where each key stands, for later refusals
        QString error;      // the refusal, naming the file, the line and the key; empty on success

        bool ok() const { return error.isEmpty(); }
    };

    // The text of the job file at path: a regular file of at most MaxFileBytes (a device or a
    // pipe is refused unread). Null, with the refusal in *error, when it cannot be read.
    static QByteArray read(const QString &path, QString *error);

    // Reads a job from text, the contents of the file at path (which names it in refusals and
    // anchors its relative paths). Unknown keys, keys given twice, missing keys and bad values
    // are refused; nothing is read but the text.
    static Parsed parse(const QByteArray &text, const QString &path);

    // The job as the text parse reads, with its paths relative to the folder of path.
    static QByteArray text(const Job &job, const QString &path);
    // Writes the job to path whole or not at all; the reason when it could not.
    static QString save(const Job &job, const QString &path);

    // Every key a job file may hold, by its path: "bootldr_job", "images[].file", "key.env",
    // "serial_number.width" and so on, in the order the format describes them.
    static QStringList keys();

    // A refusal about the job file at path, at a line.
    static QString refusal(const QString &path, int line, const QString &detail);
};
