/*
 * Turns the patients' clips into MP4 files in three steps: list the jobs and make their folders,
 * run the jobs on a thread pool, then sort the outcomes by patient. The job list is the only state
 * the threads share, and each thread writes just its own job's reason. A failed clip does not stop
 * the others; it ends up as a reason on the page and a warning.
 */
#include "disc/webclips.h"

#include "common/failure.h"
#include "disc/webtext.h"
#include "media/cliptranscoder.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::disc {

namespace {

struct ClipJob
{
    int patient = 0;
    QString source;
    double frameTimeMs = 0;
    QString name;   ///< relative to WEBDATA/
    QString reason; ///< the transcoder's, empty once written
};

std::vector<ClipJob> clipJobs(const QDir &webData, const QList<DiscPatient> &patients)
{
    std::vector<ClipJob> jobs;
    for (qsizetype i = 0; i < patients.size(); ++i) {
        const QList<DiscClip> &clips = patients.at(i).clips;
        if (clips.isEmpty())
            continue;
        const QString folder = patientFolderName(int(i));
        // Folders are made here, before any thread starts, so a Failure is thrown while nothing is
        // running. Patients without clips get none.
        if (!QDir().mkpath(webData.filePath(folder)))
            throw Failure(u"无法创建文件夹 %1"_s.arg(QDir::toNativeSeparators(webData.filePath(folder))));
        for (qsizetype j = 0; j < clips.size(); ++j) {
            // Numbered from 1 within the patient, padded to four digits: the first clip is
            // V0001.MP4.
            const QString name = u"%1/V%2.MP4"_s.arg(folder).arg(int(j + 1), 4, 10, QChar(u'0'));
            jobs.push_back({int(i), clips.at(j).source, clips.at(j).frameTimeMs, name, {}});
        }
    }
    return jobs;
}

// The page names the clip, not where the workstation keeps it.
QString reasonOnThePage(const ClipJob &job)
{
    QString reason = job.reason;
    return reason.replace(QDir::toNativeSeparators(job.source), QFileInfo(job.source).fileName());
}

} // namespace

QList<WebClips> writeClips(const QString &root, const QList<DiscPatient> &patients, QStringList &warnings)
{
    const QDir webData(QDir(root).filePath(u"WEBDATA"_s));
    std::vector<ClipJob> jobs = clipJobs(webData, patients);
    {
        // Each transcoding runs on one thread; the clips of a disc go side by side.
        QThreadPool pool;
        pool.setMaxThreadCount(QThread::idealThreadCount());
        for (ClipJob &job : jobs) {
            // The task keeps a reference to its job, so the vector must not grow or go away before
            // waitForDone() returns.
            pool.start([&job, &webData] {
                job.reason = media::transcodeClipToMp4(job.source, webData.filePath(job.name), job.frameTimeMs);
            });
        }
        pool.waitForDone();
    }
    // One entry per patient, empty ones included, so that callers can index it like the patient
    // list.
    QList<WebClips> clips(patients.size());
    for (const ClipJob &job : jobs) {
        if (job.reason.isEmpty()) {
            clips[job.patient].shown.append({u"../WEBDATA/"_s + job.name, QFileInfo(job.source).fileName()});
            continue;
        }
        clips[job.patient].failed.append({QFileInfo(job.source).fileName(), reasonOnThePage(job)});
        // The warning keeps the full source path that the page's reason has shortened to the file
        // name.
        warnings.append(job.reason);
    }
    return clips;
}

} // namespace zedirezov::disc
