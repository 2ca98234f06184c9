#pragma once

#include "job/job.h"
#include "job/jsonkeylines.h"
#include "operations/downloadplan.h"
#include "protocol/commands.h"

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

// A job made ready for its targets: the job file's digest, every image loaded (each file once,
// with its digest), the key read, the serial number's place found, and one plan built to be
// sure that every target's will be. Its images and options are the inputs that `bootldr write`
// gives planDownload; plan() adds one target's serial number to them.
class JobDownload
{
public:
    // An image file as it was read, for reports.
    struct ImageFile {
        QString path;
        QByteArray sha256;
    };

    // Loads the job file at path and everything it names, the key from environment. Refusals
    // name the job file, the line and the key's path: a job that loads runs whole or not at all.
    static JobDownload load(const QString &path, const QProcessEnvironment &environment);
    // The other way: sets the job's images, verification and start from a download's inputs (the
    // window's image list and options), so that the job, loaded again, gives the same inputs. The
    // rows of a file that carries its own addresses, when they are all its runs in order at their
    // own places, become one entry; other rows stay rows (with segment, and with address and
    // type where they were moved). The key's value is never taken: the job keeps naming where
    // its key comes from. A file's SHA-256 pin stays while a row names the file; *unpinned (when
    // given) names the files whose pins went with their rows. Reads those files; returns the
    // refusal when one cannot be read.
    static QString describe(Job &job, const QList<DownloadImage> &images,
                            const DownloadOptions &options, QStringList *unpinned = nullptr);

    // The same for a job already parsed from text (whose SHA-256 is given) at path; lines
    // locate its keys.
    static JobDownload prepare(const Job &job, const QString &path, const QByteArray &sha256,
                               const JsonKeyLines &lines, const QProcessEnvironment &environment);

    bool ok() const { return failure.isEmpty(); }
    QString error() const { return failure; }

    const Job &job() const { return described; }
    QString path() const { return jobPath; }
    QByteArray sha256() const { return jobSha256; }
    // The images in job order (a file with its own addresses gives all its runs, in address
    // order), with their bytes, formats and segments.
    const QList<DownloadImage> &images() const { return loaded; }
    // Key, verification and start; the images are always sent.
    const DownloadOptions &options() const { return downloadOptions; }
    const QList<ImageFile> &files() const { return imageFiles; }
    // The Flash blocks every target's plan erases before its download.
    int eraseBlocks() const { return erasedBlocks; }

    // Everything one target is sent: the images with serialValue written at the job's serial
    // number address (when the job writes serial numbers), checked and read back like the rest.
    // A value the format cannot write refuses the plan.
    DownloadPlan plan(std::optional<quint64> serialValue = std::nullopt) const;

private:
    bool loadImages(const JsonKeyLines &lines);
    bool readKey(const JsonKeyLines &lines);
    bool placeSerialNumber(const JsonKeyLines &lines);
    void refuse(const JsonKeyLines &lines, const QString &key, const QString &text);

    Job described;
    QString jobPath;
    QByteArray jobSha256;
    QList<DownloadImage> loaded;
    DownloadOptions downloadOptions;
    QList<ImageFile> imageFiles;
    // The image whose bytes the serial number replaces at serialOffset; -1: an image of its own.
    int serialImage = -1;
    int serialOffset = 0;
    quint8 serialType = NoMemoryType; // the memory type of an image of its own
    int erasedBlocks = 0;
    QString failure;
};
