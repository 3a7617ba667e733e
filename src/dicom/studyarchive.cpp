#include "dicom/studyarchive.h"

#include "dicomobjects_p.h"

#include "common/failure.h"
#include "common/regularfile.h"
#include "dicom/dicomuids.h"
#include "dicom/jpegstream.h"
#include "dicom/mjpegclip.h"
#include "media/mediafiles.h"
#include "media/stilldecoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::dicom {

namespace {

StudyContext contextOf(const StudySources &sources, const UidSource &uids)
{
    const QString &row = sources.attributes.rowId;
    return {sources.attributes, uids.uid(row, u"study"_s), uids.uid(row, u"series/stills"_s),
            uids.uid(row, u"series/clips"_s), uids.uid(row, u"series/report"_s)};
}

QByteArray readFile(const QString &path, QString &error)
{
    QFile file;
    if (!files::openRegularFile(file, path, &error)) // never a fifo or a device of the disc
        return {};
    return file.readAll();
}

// The object's name in its UID: the file's name as it is on the disc.
QString objectName(const QString &kind, const QString &path)
{
    return kind + u'/' + files::escapedName(QFileInfo(path).fileName()); // a byte that is not UTF-8 as \xFF
}

void addStill(ArchivedStudy &study, const StudyContext &context, const UidSource &uids, const QString &path, int number)
{
    QString error;
    const QByteArray bytes = readFile(path, error);
    const QString uid = uids.uid(context.attributes.rowId, objectName(u"still"_s, path));
    const JpegInfo info = error.isEmpty() ? inspectJpeg(bytes) : JpegInfo{};
    DicomObject object;
    if (error.isEmpty() && info.ok() && info.baseline && (info.components == 1 || info.components == 3)) {
        object = jpegStillObject(context, uid, number, bytes, info);
    } else if (error.isEmpty() && bytes.startsWith("\xFF\xD8") && !info.ok()) {
        // A JPEG cut off before its image data: no decoder reads it.
        study.warnings.append(u"图像 %1 未归档：%2"_s.arg(QDir::toNativeSeparators(path), info.error));
        return;
    } else {
        const media::DecodedStill decoded = media::decodeStill(path);
        if (decoded.image.isNull()) {
            study.warnings.append(u"图像 %1 未归档：%2"_s.arg(QDir::toNativeSeparators(path),
                                                                 error.isEmpty() ? decoded.error : error));
            return;
        }
        object = uncompressedStillObject(context, uid, number, decoded.image);
    }
    object.source = path;
    study.objects.append(std::move(object));
}

// Why the clip's frames cannot be kept as JPEG Baseline; empty when they can.
// `frames` get the standard Huffman tables where they lack them.
QString checkFrames(QList<QByteArray> &frames, JpegInfo &first)
{
    for (qsizetype i = 0; i < frames.size(); ++i) {
        frames[i] = withStandardHuffmanTables(frames.at(i));
        const JpegInfo info = inspectJpeg(frames.at(i));
        if (!info.ok())
            return u"第 %1 帧：%2"_s.arg(i + 1).arg(info.error);
        if (!info.baseline)
            return u"第 %1 帧不是基线 JPEG"_s.arg(i + 1);
        if (i == 0)
            first = info;
        else if (info.width != first.width || info.height != first.height || info.components != first.components)
            return u"第 %1 帧的尺寸与第一帧不同"_s.arg(i + 1);
    }
    return {};
}

void addClip(ArchivedStudy &study, const StudyContext &context, const UidSource &uids, const QString &path, int number)
{
    AviClip clip = readAviClip(path);
    QString why = clip.error;
    if (why.isEmpty() && !clip.isMotionJpeg())
        why = u"视频编码为 %1，不是 Motion-JPEG"_s.arg(QString::fromLatin1(clip.codec).trimmed());
    JpegInfo info;
    if (why.isEmpty())
        why = checkFrames(clip.frames, info);
    if (!why.isEmpty()) {
        study.notArchived.append(QFileInfo(path).fileName());
        study.warnings.append(u"视频 %1 未归档：%2"_s.arg(QDir::toNativeSeparators(path), why));
        return;
    }
    const QString uid = uids.uid(context.attributes.rowId, objectName(u"clip"_s, path));
    DicomObject object = clipObject(context, uid, number, clip.frames, info, clip.frameTimeMs);
    object.source = path;
    study.objects.append(std::move(object));
}

} // namespace

ArchivedStudy archiveStudy(const StudySources &sources, const UidSource &uids)
{
    const StudyContext context = contextOf(sources, uids);
    ArchivedStudy study;
    study.studyUid = context.studyUid;
    if (!sources.folder.isEmpty()) {
        int number = 0;
        for (const QString &still : media::listStills(sources.folder))
            addStill(study, context, uids, still, ++number);
        number = 0;
        for (const QString &clip : media::listClips(sources.folder))
            addClip(study, context, uids, QDir(sources.folder).filePath(clip), ++number);
    }
    if (!sources.reportPdf.isEmpty()) {
        const QString uid = uids.uid(sources.attributes.rowId, u"report"_s);
        study.objects.append(reportObject(context, uid, sources.reportPdf, sources.reportTitle));
    }
    return study;
}

} // namespace zedirezov::dicom
