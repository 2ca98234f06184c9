#include "app/jobfiles.h"

#include "app/imagelist.h"
#include "job/jobdownload.h"
#include "job/jobfile.h"
#include "job/jobreader.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QSettings>
#include <QThreadPool>

namespace
{

const QString BrowsePathKey = QStringLiteral("BrowsePath");
// The environment variable bootldr reads a download's key from: a job saved with encryption
// names it, as the key itself is never written into a job.
const QString JobKeyVariable = QStringLiteral("BOOTLDR_KEY");

bool hasKeySource(const Job &job)
{
    return !job.keyVariable.isEmpty() || !job.keyFile.isEmpty();
}

// A job read for the window: its images and options, the key when it could be read, and why it
// could not; or the refusal of the whole job.
struct OpenedJob {
    Job job;
    QList<DownloadImage> images;
    DownloadOptions options;
    std::optional<quint32> key;
    QString keySource; // where the key was read from, as the window says it
    QString keyProblem;
    QString error;
};

// Loads the job at path as bootldr run would. A job whose only fault is a key that cannot be
// read here (its variable not set in the window's environment, its key file elsewhere) still
// opens: the window asks for the key instead.
OpenedJob readJob(const QString &path)
{
    OpenedJob opened;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const JobDownload full = JobDownload::load(path, environment);
    if (full.ok()) {
        opened.job = full.job();
        opened.images = full.images();
        opened.options = full.options();
        if (hasKeySource(opened.job)) {
            opened.key = full.options().key;
            opened.keySource =
                !opened.job.keyVariable.isEmpty()
                    ? JobFiles::tr("环境变量 %1").arg(opened.job.keyVariable)
                    : JobFiles::tr("密钥文件 %1").arg(QFileInfo(opened.job.keyFile).fileName());
        }
        return opened;
    }
    opened.error = full.error();
    QString unreadable;
    const QByteArray text = JobFile::read(path, &unreadable);
    if (text.isNull())
        return opened;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const JobFile::Parsed parsed = JobFile::parse(text, absolute);
    if (!parsed.ok() || !hasKeySource(parsed.job))
        return opened;
    Job keyless = parsed.job;
    keyless.keyVariable.clear();
    keyless.keyFile.clear();
    const JobDownload withoutKey =
        JobDownload::prepare(keyless, absolute, QByteArray(), parsed.lines, environment);
    if (!withoutKey.ok())
        return opened;
    opened.job = parsed.job;
    opened.images = withoutKey.images();
    opened.options = withoutKey.options();
    opened.keyProblem = opened.error;
    opened.error.clear();
    return opened;
}

// The same rows: files, places, formats and segments.
bool sameRows(const QList<DownloadImage> &a, const QList<DownloadImage> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].type != b[i].type || a[i].address != b[i].address || a[i].path != b[i].path ||
            a[i].format != b[i].format || a[i].segment != b[i].segment)
            return false;
    }
    return true;
}

} // namespace

JobFiles::JobFiles(ImageList *list, QSettings &settings, QWidget *window)
    : QObject(window), list(list), settings(settings)
{
    askJobToSave = [window](const QString &caption, const QString &dir, const QString &filter) {
        return QFileDialog::getSaveFileName(window, caption, dir, filter);
    };
    askJobToOpen = [window](const QString &caption, const QString &dir, const QString &filter) {
        return QFileDialog::getOpenFileName(window, caption, dir, filter);
    };
    connect(list, &ImageList::jobDropped, this, &JobFiles::openJob);
}

QString JobFiles::jobFolder() const
{
    if (!lastJobPath.isEmpty())
        return lastJobPath;
    const QString images = settings.value(BrowsePathKey).toString();
    return images.isEmpty() ? QDir::currentPath() : QFileInfo(images).absolutePath();
}

void JobFiles::askAndSaveJob()
{
    if (list->images().isEmpty()) {
        emit showMessage(tr("列表中没有镜像，没有可保存的作业"));
        return;
    }
    const QString filter = tr("作业文件 (*.%1)").arg(QLatin1String(JobFile::Extension));
    QString path = askJobToSave(tr("保存作业"), jobFolder(), filter);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + QLatin1String(JobFile::Extension);
    saveJob(path);
}

QString JobFiles::askForJob()
{
    const QString filter =
        tr("作业文件 (*.%1);;All Files(*)").arg(QLatin1String(JobFile::Extension));
    return askJobToOpen(tr("打开作业"), jobFolder(), filter);
}

void JobFiles::askAndOpenJob()
{
    const QString path = askForJob();
    if (!path.isEmpty())
        openJob(path);
}

void JobFiles::saveJob(const QString &path)
{
    const QList<DownloadImage> rows = list->images();
    if (rows.isEmpty()) {
        emit showMessage(tr("列表中没有镜像，没有可保存的作业"));
        return;
    }
    // Kept from the job opened last: what the window does not show.
    Job job = lastJob;
    const Job kept = lastJob;
    const ImageList::Checks checks = list->checks();
    // What was opened (or saved) last, unchanged, is written as it was: the tab shown says
    // nothing about the job.
    const bool unchanged = baseline && sameRows(rows, baseline->rows) && checks == baseline->checks;
    const bool keyChoiceKept = baseline && checks.encrypt == baseline->checks.encrypt;
    if (keyChoiceKept && hasKeySource(kept)) {
        // The key's source stays: it is never dropped for want of a Flash image shown.
    } else if (!list->encryptionMarked()) {
        job.keyVariable.clear();
        job.keyFile.clear();
    } else if (!hasKeySource(job)) {
        // Images marked for encryption stay encrypted in the job, whichever tab is shown.
        job.keyVariable = JobKeyVariable;
    }
    const bool startKept = baseline && checks.start == baseline->checks.start;
    const bool verifyKept = baseline && checks.verify == baseline->checks.verify;
    // Describing the rows reads the files that carry their own addresses, which takes longer
    // than the GUI thread may stall for large ones.
    QPointer<JobFiles> self(this);
    const DownloadOptions options = list->shownOptions();
    QThreadPool::globalInstance()->start([=]() mutable {
        QString failure;
        QStringList unpinned;
        if (!unchanged) {
            failure = JobDownload::describe(job, rows, options, &unpinned);
            // A start or verification the user left alone stays as the job had it, whichever
            // tab's options row is shown.
            if (startKept) {
                job.start = kept.start;
                job.startAddress = kept.startAddress;
            }
            if (verifyKept)
                job.verify = kept.verify;
        }
        if (failure.isEmpty())
            failure = JobFile::save(job, path);
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self,
            [self, path, job, failure, unpinned] {
                if (self)
                    self->showSavedJob(path, job, failure, unpinned);
            },
            Qt::QueuedConnection);
    });
}

void JobFiles::showSavedJob(const QString &path, const Job &job, const QString &failure,
                            const QStringList &unpinned)
{
    if (!failure.isEmpty()) {
        emit showMessage(tr("作业未保存：%1").arg(failure));
        return;
    }
    lastJob = job;
    lastJobPath = QFileInfo(path).absoluteFilePath();
    baseline = Baseline{list->images(), list->checks()};
    const QString name = QFileInfo(path).fileName();
    if (!hasKeySource(job))
        emit showMessage(tr("作业已保存：%1").arg(name));
    else if (!job.keyVariable.isEmpty())
        emit showMessage(tr("作业已保存：%1（不含密钥：bootldr run 从环境变量 %2 读取）")
                             .arg(name, job.keyVariable));
    else
        emit showMessage(tr("作业已保存：%1（不含密钥：bootldr run 从密钥文件 %2 读取）")
                             .arg(name, QFileInfo(job.keyFile).fileName()));
    emit notable(tr("已保存作业 %1").arg(QDir::toNativeSeparators(lastJobPath)));
    if (!unpinned.isEmpty())
        emit notable(tr("已被替换的文件不再固定 SHA-256：%1")
                         .arg(unpinned.join(JobReader::listSeparator())));
    emit jobSaved(lastJobPath);
}

void JobFiles::openJob(const QString &path)
{
    // Its images are loaded as bootldr run loads them, which takes longer than the GUI thread
    // may stall for large ones.
    QPointer<JobFiles> self(this);
    QThreadPool::globalInstance()->start([self, path] {
        const OpenedJob opened = readJob(path);
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self,
            [self, path, opened] {
                if (!self)
                    return;
                if (!opened.error.isEmpty()) {
                    emit self->showMessage(opened.error);
                    return;
                }
                self->showJob(path, opened.job, opened.images, opened.options, opened.key,
                              opened.keyProblem, opened.keySource);
            },
            Qt::QueuedConnection);
    });
}

void JobFiles::showJob(const QString &path, const Job &job, const QList<DownloadImage> &images,
                       const DownloadOptions &options, std::optional<quint32> key,
                       const QString &keyProblem, const QString &keySource)
{
    list->showJob(images, options, hasKeySource(job), key, keySource);
    lastJob = job;
    lastJobPath = QFileInfo(path).absoluteFilePath();
    baseline = Baseline{list->images(), list->checks()};

    const QString name = QFileInfo(path).fileName();
    if (!keyProblem.isEmpty())
        emit showMessage(
            tr("作业已打开：%1，但密钥未能读取，请输入密钥：%2").arg(name, keyProblem));
    else
        emit showMessage(tr("作业已打开：%1（%n 个镜像）", nullptr, images.size()).arg(name));
    emit notable(tr("已打开作业 %1").arg(QDir::toNativeSeparators(lastJobPath)));
    emit jobOpened(lastJobPath);
}
