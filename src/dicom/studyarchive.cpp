#include "dicom/studyarchive.h"

#include "dicomobjects_p.h"

#include "common/failure.h"
#include "common/localpath.h"
#include "common/regularfile.h"
#include "dicom/clipframes.h"
#include "dicom/dicomuids.h"
#include "dicom/jpegstream.h"
#include "dicom/mjpegclip.h"
#include "media/mediafiles.h"
#include "media/stilldecoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <new>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::dicom {

namespace {

StudyContext contextOf(const StudySources &sources, const StudyUids &uids)
{
    return {sources.attributes, uids.study(), uids.series(u"stills"), uids.series(u"clips"), uids.series(u"report")};
}

QByteArray readFile(const QString &path, QString &error)
{
    QFile file;
    if (!files::openRegularFile(file, path, &error)) // never a fifo or a device of the disc
        return {};
    // An empty file gives no bytes either, so the caller goes by `error`, not by the result.
    return file.readAll();
}

// The name of a still or clip in its UID: the file's name as it is on the disc,
// a byte that is not UTF-8 written as \xFF, so that two such names stay apart.
QString nameInUid(const QString &path)
{
    return files::escapedName(QFileInfo(path).fileName());
}

// A still is named by its file's name as it is on the disc and by its bytes:
// another picture under an earlier name is another instance.
void addStill(ArchivedStudy &study, const StudyContext &context, const StudyUids &uids, const QString &path, int number)
{
    QString error;
    const QByteArray bytes = readFile(path, error);
    const QString uid = uids.object(u"still", nameInUid(path), bytesDigest(bytes));
    const JpegInfo info = error.isEmpty() ? inspectJpeg(bytes) : JpegInfo{};
    DicomObject object;
    if (error.isEmpty() && info.ok() && info.baseline && (info.components == 1 || info.components == 3)) {
        object = jpegStillObject(context, uid, number, bytes, info);
    } else if (error.isEmpty() && bytes.startsWith("\xFF\xD8") && !info.ok()) {
        // A JPEG cut off before its image data: no decoder reads it.
        study.leaveOut(path, info.error, u"图像 %1 未归档：%2"_s.arg(QDir::toNativeSeparators(path), info.error));
        return;
    } else {
        const media::DecodedStill decoded = media::decodeStill(path);
        if (decoded.image.isNull()) {
            const QString why = error.isEmpty() ? decoded.error : error;
            study.leaveOut(path, why, u"图像 %1 未归档：%2"_s.arg(QDir::toNativeSeparators(path), why));
            return;
        }
        object = uncompressedStillObject(context, uid, number, decoded.image);
    }
    object.source = path;
    study.objects.append(std::move(object));
}

// A clip is named by its file's name alone: its frames are read as they are stored.
void addClip(ArchivedStudy &study, const StudyContext &context, const StudyUids &uids, const QString &path, int number)
{
    const AviClip clip = readAviClip(path);
    auto frames = std::make_shared<ClipFrames>();
    JpegInfo info;
    QString why = clip.error.isEmpty() ? indexClipFrames(clip, path, *frames, info) : clip.error;
    // The Cine module needs a Frame Time: a clip that gives none is not guessed at.
    if (why.isEmpty() && clip.frameTimeMs <= 0)
        why = u"AVI 文件的主文件头和视频流头都没有给出帧率"_s;
    if (!why.isEmpty()) {
        study.notArchived.append(QFileInfo(path).fileName());
        study.leaveOut(path, why, u"视频 %1 未归档：%2"_s.arg(QDir::toNativeSeparators(path), why));
        return;
    }
    const QString uid = uids.object(u"clip", nameInUid(path));
    DicomObject object = clipObject(context, uid, number, std::move(frames), info, clip.frameTimeMs);
    object.source = path;
    study.objects.append(std::move(object));
}

// Runs `add` for one object; out of memory, the object is left out with a
// warning naming the patient and the file, and the study's others are made.
template <typename Add>
void guardedAdd(ArchivedStudy &study, const StudyAttributes &patient, const QString &path, Add add)
{
    try {
        add();
    } catch (const std::bad_alloc &) {
        study.leaveOut(path, u"内存不足"_s,
                       u"内存不足：患者 %1（%2）的 %3 未归档"_s.arg(patient.patientName, patient.patientId,
                                                                    QDir::toNativeSeparators(path)));
    }
}

} // namespace

ArchivedStudy archiveStudy(const StudySources &sources, const UidSource &uidSource)
{
    const StudyUids uids = uidSource.studyUids(sources.attributes);
    const StudyContext context = contextOf(sources, uids);
    ArchivedStudy study;
    study.studyUid = context.studyUid;
    if (!sources.folder.isEmpty()) {
        int number = 0;
        for (const QString &still : media::listStills(sources.folder)) {
            ++number;
            guardedAdd(study, sources.attributes, still, [&] { addStill(study, context, uids, still, number); });
        }
        number = 0;
        for (const QString &name : media::listClips(sources.folder)) {
            const QString clip = QDir(sources.folder).filePath(name);
            ++number;
            guardedAdd(study, sources.attributes, clip, [&] { addClip(study, context, uids, clip, number); });
        }
    }
    if (!sources.reportPdf.isEmpty()) {
        guardedAdd(study, sources.attributes, sources.reportTitle, [&] {
            // Named by its PDF: a report drawn differently is another instance of the series.
            const QString uid = uids.object(u"report", {}, bytesDigest(sources.reportPdf));
            study.objects.append(reportObject(context, uid, sources.reportPdf, sources.reportTitle));
        });
    }
    return study;
}

} // namespace zedirezov::dicom
