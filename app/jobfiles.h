#pragma once

#include "app/imagelist.h"
#include "job/job.h"
#include "operations/downloadplan.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ImageList;
class QSettings;
class QWidget;

// Job files (.bljob) of the main window: the image list and its options written as a job for
// bootldr run, and a job read into them. Files are read and written off the GUI thread.
class JobFiles : public QObject
{
    Q_OBJECT

public:
    // Asks for one file: (caption, start path, filter) -> the chosen path, empty when cancelled.
    using AskFile = std::function<QString(const QString &, const QString &, const QString &)>;

    JobFiles(ImageList *list, QSettings &settings, QWidget *window);

    // The file dialogs of "保存作业…" and "打开作业…"; QFileDialog's unless replaced.
    AskFile askJobToSave;
    AskFile askJobToOpen;

    // Writes every row, the verification, the start and whether the images are encrypted as a
    // job at path. The key itself is never written: the job names where bootldr run reads it
    // (the environment variable BOOTLDR_KEY, or the source of the job opened last, which a save
    // never drops while encryption was left as the job had it). What the window does not show
    // (serial numbers, report, fast rate, retries, the identity read, the erase, the files'
    // SHA-256 pins while rows name the files) is kept from the job opened last; the list
    // and its checks unchanged since then write that job with the same keys and values, whichever
    // tab is shown. The rows are described off the GUI thread; jobSaved or showMessage follow.
    void saveJob(const QString &path);
    // Reads the job at path and its images off the GUI thread, then replaces the list and its
    // options with them, whole; a job that does not load (the refusal names its line and key)
    // changes nothing. jobOpened or showMessage follow.
    void openJob(const QString &path);
    // The open dialog alone: the job chosen, empty when cancelled.
    QString askForJob();
    // The file dialogs, then saveJob or openJob.
    void askAndSaveJob();
    void askAndOpenJob();

signals:
    void showMessage(QString text);
    // Something worth the run log: a job opened or saved.
    void notable(QString text);
    // A job replaced the list and its options.
    void jobOpened(QString path);
    // The list and its options were written as the job at path.
    void jobSaved(QString path);

private:
    void showJob(const QString &path, const Job &job, const QList<DownloadImage> &images,
                 const DownloadOptions &options, std::optional<quint32> key,
                 const QString &keyProblem, const QString &keySource);
    // The end of saveJob: failure is the reason nothing was written, if any; unpinned names the
    // files whose SHA-256 pins went with the rows that replaced them.
    void showSavedJob(const QString &path, const Job &job, const QString &failure,
                      const QStringList &unpinned);
    QString jobFolder() const;

    ImageList *list = nullptr;
    QSettings &settings;
    // The job opened or saved last: what the window does not show is kept from it.
    Job lastJob;
    // The list and its checks as that job left them: a save with both unchanged writes the job
    // as it was, and a start, verification or key source left alone stays the job's.
    struct Baseline {
        QList<DownloadImage> rows;
        ImageList::Checks checks;
    };
    std::optional<Baseline> baseline;
    QString lastJobPath;
};
