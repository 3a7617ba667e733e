#include "dicom/filesetwriter.h"

#include "common/failure.h"
#include "dicom/dicomobject.h"
#include "dicom/objectfile.h"
#include "dicom/studyarchive.h"
#include "dicom/studyattributes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <dcmtk/dcmdata/dcddirif.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcxfer.h>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::dicom {

QString fileIdComponent(const QString &prefix, const QString &value)
{
    const QByteArray hex = QCryptographicHash::hash(value.toUtf8(), QCryptographicHash::Sha1).toHex().toUpper();
    return prefix + QString::fromLatin1(hex.left(8 - prefix.size()));
}

FileSetWriter::FileSetWriter(QString folder) : m_folder(std::move(folder))
{
    silenceDcmtkLog();
}

namespace {

OFFilename fileNameOf(const QString &path)
{
    return OFFilename(QFile::encodeName(path).constData());
}

void saveObject(const DicomObject &object, const QString &path)
{
    const QString part = path + u".part"_s;
    try {
        writeObjectFile(object, part);
    } catch (const Failure &) {
        QFile::remove(part);
        throw;
    }
    QFile::remove(path);
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        throw Failure(u"无法写入 %1"_s.arg(QDir::toNativeSeparators(path)));
    }
}

} // namespace

QStringList FileSetWriter::write(const ArchivedStudy &study, const StudyAttributes &attributes)
{
    const QString relativeFolder =
        fileIdComponent(u"P"_s, attributes.patientId) + u'/' + fileIdComponent(u"S"_s, study.studyUid);
    const QDir root(m_folder);
    if (!root.mkpath(relativeFolder))
        throw Failure(u"无法创建文件夹 %1"_s.arg(QDir::toNativeSeparators(root.filePath(relativeFolder))));
    QStringList files;
    for (const DicomObject &object : study.objects) {
        const QString relative = relativeFolder + u'/' + fileIdComponent(QString(), object.sopInstanceUid);
        const QString path = root.filePath(relative);
        saveObject(object, path);
        if (!m_written.contains(relative))
            m_written.append(relative);
        files.append(path);
    }
    return files;
}

QString FileSetWriter::finish()
{
    const QString path = QDir(m_folder).filePath(u"DICOMDIR"_s);
    DicomDirInterface dir;
    // A study record must have a date: one without a report date is listed
    // under the day of archiving there (its objects keep their empty Study Date).
    dir.enableInventMode(OFTrue);
    // The profile that takes JPEG Baseline beside uncompressed objects, of any storage class.
    const DicomDirInterface::E_ApplicationProfile profile = DicomDirInterface::AP_GeneralPurposeDVDJPEG;
    OFCondition status = QFile::exists(path) ? dir.updateDicomDir(profile, fileNameOf(path))
                                             : dir.createNewDicomDir(profile, fileNameOf(path), "ZEDIREZOV");
    for (qsizetype i = 0; status.good() && i < m_written.size(); ++i)
        status = dir.addDicomFile(QFile::encodeName(m_written.at(i)).constData(), fileNameOf(m_folder));
    if (status.good())
        status = dir.writeDicomDir();
    if (status.bad())
        throw Failure(u"无法写入 %1：%2"_s.arg(QDir::toNativeSeparators(path),
                                                       QString::fromLocal8Bit(status.text())));
    return path;
}

} // namespace zedirezov::dicom
