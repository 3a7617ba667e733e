#include "dicom/filesetdirectory.h"

#include "common/failure.h"
#include "common/temporarypaths.h"
#include "dicom/dicomuids.h"
#include "dicom/filesetwriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <dcmtk/dcmdata/dcddirif.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdicdir.h>
#include <dcmtk/dcmdata/dcdirrec.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::dicom {

namespace {

const QRegularExpression patientFolderName(u"^P[0-9A-F]{7}$"_s);
const QRegularExpression studyFolderName(u"^S[0-9A-F]{7}$"_s);
const QRegularExpression objectName(u"^[0-9A-F]{8}$"_s);

OFFilename fileNameOf(const QString &path)
{
    return OFFilename(QFile::encodeName(path).constData());
}

QStringList subfolders(const QString &folder, const QRegularExpression &name)
{
    QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    names = names.filter(name);
    return names;
}

// The first of the values present, else `fallback`: a DICOMDIR's study record
// must have a date and a time, and an undated examination's objects have none,
// so it gets a fixed one, never the day of writing.
QString firstValue(DcmItem &item, std::initializer_list<DcmTagKey> keys, const QString &fallback)
{
    for (const DcmTagKey &key : keys) {
        OFString value;
        if (item.findAndGetOFString(key, value).good() && !value.empty())
            return QString::fromLatin1(value.c_str());
    }
    return fallback;
}

std::optional<FileSetEntry> entryOf(const QString &path, const QString &fileId)
{
    DcmFileFormat file;
    // Values past the default 4 KiB stay on disc until asked for: a clip is parsed, not read.
    if (file.loadFile(fileNameOf(path)).bad())
        return std::nullopt;
    DcmDataset &data = *file.getDataset();
    OFString sopInstance;
    OFString study;
    if (data.findAndGetOFString(DCM_SOPInstanceUID, sopInstance).bad() || sopInstance.empty()
        || data.findAndGetOFString(DCM_StudyInstanceUID, study).bad() || study.empty())
        return std::nullopt;
    return FileSetEntry{
        fileId, QString::fromLatin1(sopInstance.c_str()), QString::fromLatin1(study.c_str()),
        firstValue(data, {DCM_StudyDate, DCM_SeriesDate, DCM_AcquisitionDate, DCM_ContentDate}, u"19000101"_s),
        firstValue(data, {DCM_StudyTime, DCM_SeriesTime, DCM_AcquisitionTime, DCM_ContentTime}, u"000000"_s)};
}

void scanStudyFolder(const QString &root, const QString &relative, FileSetContents &contents)
{
    const QDir folder(QDir(root).filePath(relative));
    const QStringList files = folder.entryList(QDir::Files | QDir::NoSymLinks, QDir::Name).filter(objectName);
    for (const QString &name : files) {
        const std::optional<FileSetEntry> entry = entryOf(folder.filePath(name), relative + u'/' + name);
        if (entry)
            contents.entries.append(*entry);
        else
            contents.damaged.append(folder.filePath(name));
    }
}

void throwDcmtk(const QString &path, const OFCondition &status)
{
    throw Failure(u"无法写入 %1：%2"_s.arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(status.text())));
}

// STD-US profiles take only ultrasound storage classes; the stills and the
// report are Secondary Capture and Encapsulated PDF, so the general ones.
DicomDirInterface::E_ApplicationProfile profileOf(Medium medium)
{
    switch (medium) {
    case Medium::Cd: return DicomDirInterface::AP_GeneralPurpose;
    case Medium::Bd: return DicomDirInterface::AP_GeneralPurposeBDJPEG;
    case Medium::Usb: return DicomDirInterface::AP_USBandFlashJPEG;
    case Medium::Dvd: break;
    }
    return DicomDirInterface::AP_GeneralPurposeDVDJPEG;
}

// DCMTK's DICOMDIR of the entries at `draft`, its records made from the objects.
void buildDraft(const QString &folder, const QList<FileSetEntry> &entries, const QString &draft, Medium medium)
{
    DicomDirInterface dir;
    // A study record must have a date and a time: DCMTK takes the series' or
    // the content's, else the clock's, which settleDraft() then replaces.
    dir.enableInventMode(OFTrue);
    dir.disableBackupMode();
    OFCondition status = dir.createNewDicomDir(profileOf(medium), fileNameOf(draft), "ZEDIREZOV");
    if (status.bad())
        throwDcmtk(QDir(folder).filePath(u"DICOMDIR"_s), status);
    for (const FileSetEntry &entry : entries) {
        status = dir.addDicomFile(QFile::encodeName(entry.fileId).constData(), fileNameOf(folder));
        if (status.bad()) {
            const QString file = QDir::toNativeSeparators(QDir(folder).filePath(entry.fileId));
            throw Failure(u"无法将 %1 列入 DICOMDIR：%2"_s.arg(file, QString::fromLocal8Bit(status.text())));
        }
    }
    status = dir.writeDicomDir();
    if (status.bad())
        throwDcmtk(QDir(folder).filePath(u"DICOMDIR"_s), status);
}

// What DCMTK makes up replaced by what the entries give: the File-set UID
// (a new random one each time otherwise) and each study record's date and time.
void settleDraft(const QString &draft, const QList<FileSetEntry> &entries)
{
    DcmDicomDir dir(fileNameOf(draft));
    if (dir.error().bad())
        throwDcmtk(draft, dir.error());
    QHash<QString, const FileSetEntry *> studies;
    for (const FileSetEntry &entry : entries)
        studies.insert(entry.studyUid, studies.value(entry.studyUid, &entry));
    DcmDirectoryRecord &root = dir.getRootRecord();
    for (DcmDirectoryRecord *patient = root.nextSub(nullptr); patient; patient = root.nextSub(patient)) {
        for (DcmDirectoryRecord *study = patient->nextSub(nullptr); study; study = patient->nextSub(study)) {
            OFString uid;
            study->findAndGetOFString(DCM_StudyInstanceUID, uid);
            const FileSetEntry *entry = studies.value(QString::fromLatin1(uid.c_str()));
            if (study->getRecordType() != ERT_Study || !entry)
                continue;
            study->putAndInsertString(DCM_StudyDate, entry->studyDate.toLatin1().constData());
            study->putAndInsertString(DCM_StudyTime, entry->studyTime.toLatin1().constData());
        }
    }
    DcmMetaInfo &meta = *dir.getDirFileFormat().getMetaInfo();
    meta.putAndInsertString(DCM_MediaStorageSOPInstanceUID, fileSetUidOf(entries).toLatin1().constData());
    const OFCondition status = dir.write(DICOMDIR_DEFAULT_TRANSFERSYNTAX, EET_UndefinedLength, EGL_withoutGL);
    if (status.bad())
        throwDcmtk(draft, status);
}

// The draft's bytes into the folder: through a temporary there, renamed, so
// that a full disc gives the system's reason and leaves the old DICOMDIR whole.
void placeDraft(const QString &draft, const QString &path)
{
    QFile source(draft);
    if (!source.open(QIODevice::ReadOnly))
        throw Failure(u"无法读取 %1：%2"_s.arg(QDir::toNativeSeparators(draft), source.errorString()));
    const QByteArray bytes = source.readAll();
    const QString part = temporaryNameOf(path);
    temporarypaths::add(part);
    QFile target(part);
    bool written = target.open(QIODevice::WriteOnly | QIODevice::Truncate) && target.write(bytes) == bytes.size()
        && target.flush();
    QString reason = target.errorString();
    target.close();
    if (written && target.error() != QFileDevice::NoError) {
        written = false;
        reason = target.errorString();
    }
    try {
        if (!written)
            throw Failure(u"无法写入 %1：%2"_s.arg(QDir::toNativeSeparators(path), reason));
        renameOver(part, path);
    } catch (const Failure &) {
        QFile::remove(part);
        temporarypaths::forget(part);
        throw;
    }
    temporarypaths::forget(part);
}

} // namespace

void writeDicomDir(const QString &folder, const QList<FileSetEntry> &entries, Medium medium)
{
    const TemporaryFolder drafts;
    if (!drafts.isValid())
        throw Failure(u"无法创建临时文件夹：%1"_s.arg(drafts.errorString()));
    const QString draft = QDir(drafts.path()).filePath(u"DICOMDIR"_s);
    buildDraft(folder, entries, draft, medium);
    settleDraft(draft, entries);
    placeDraft(draft, QDir(folder).filePath(u"DICOMDIR"_s));
}

QString temporaryNameOf(const QString &path)
{
    return path + u".part"_s;
}

FileSetContents scanFileSet(const QString &folder)
{
    FileSetContents contents;
    const QDir root(folder);
    for (const QString &patient : subfolders(folder, patientFolderName)) {
        for (const QString &study : subfolders(root.filePath(patient), studyFolderName)) {
            scanStudyFolder(folder, patient + u'/' + study, contents);
            root.rmdir(patient + u'/' + study); // only when it holds nothing
        }
        root.rmdir(patient);
    }
    std::sort(contents.entries.begin(), contents.entries.end(),
              [](const FileSetEntry &a, const FileSetEntry &b) { return a.fileId < b.fileId; });
    return contents;
}

void removeLeftovers(const QString &folder)
{
    const QDir root(folder);
    for (const QString &patient : subfolders(folder, patientFolderName)) {
        for (const QString &study : subfolders(root.filePath(patient), studyFolderName)) {
            QDir studyFolder(root.filePath(patient + u'/' + study));
            for (const QString &part : studyFolder.entryList({u"*.part"_s}, QDir::Files | QDir::Hidden))
                studyFolder.remove(part);
        }
    }
    QFile::remove(temporaryNameOf(root.filePath(u"DICOMDIR"_s)));
}

QString fileSetUidOf(const QList<FileSetEntry> &entries)
{
    // A name-based UUID (version 5 layout), as the objects' own UIDs are made.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData("zedirezov File-set\n");
    for (const FileSetEntry &entry : entries)
        hash.addData((entry.fileId + u'\t' + entry.sopInstanceUid + u'\n').toUtf8());
    QByteArray uuid = hash.result().left(16);
    uuid[6] = char((uchar(uuid.at(6)) & 0x0F) | 0x50);
    uuid[8] = char((uchar(uuid.at(8)) & 0x3F) | 0x80);
    return uuidUid(uuid);
}

bool dicomDirParses(const QString &path)
{
    DcmFileFormat file;
    if (file.loadFile(fileNameOf(path)).bad())
        return false;
    DcmSequenceOfItems *records = nullptr;
    return file.getDataset()->findAndGetSequence(DCM_DirectoryRecordSequence, records).good() && records;
}

void renameOver(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    QFile::remove(to);
    if (!QFile::rename(from, to))
        throw Failure(u"无法将 %1 改名为 %2"_s.arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to)));
#else
    // rename(2) replaces the file at once: a reader finds the old one or the new one, never none.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw Failure(u"无法将 %1 改名为 %2：%3"_s.arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to),
                                                       qt_error_string(errno)));
#endif
}

} // namespace zedirezov::dicom
