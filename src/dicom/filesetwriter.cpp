#include "dicom/filesetwriter.h"

#include "common/failure.h"
#include "common/temporarypaths.h"
#include "dicom/dcmtksetup.h"
#include "dicom/dicomobject.h"
#include "dicom/filesetdirectory.h"
#include "dicom/folderlock.h"
#include "dicom/objectfile.h"
#include "dicom/studyarchive.h"
#include "dicom/studyattributes.h"

#include <QCryptographicHash>
#include <dcmtk/dcmdata/dcuid.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::dicom {

QString fileIdComponent(const QString &prefix, const QString &value)
{
    const QByteArray hex = QCryptographicHash::hash(value.toUtf8(), QCryptographicHash::Sha1).toHex().toUpper();
    // The digits fill what the prefix leaves of eight characters: seven after "P", all eight for
    // an object, which has no prefix. Equal values give equal names, so an object written again
    // under the same IDs lands on its earlier file.
    return prefix + QString::fromLatin1(hex.left(8 - prefix.size()));
}

void FileSetWriter::prepareFolder(const QString &folder)
{
    const QFileInfo info(QDir::cleanPath(folder));
    if (info.isDir())
        return;
    if (info.exists())
        throw Failure(u"输出文件夹 %1 不是文件夹。"_s.arg(QDir::toNativeSeparators(folder)));
    // Only the last component: the path of a stick that is not mounted must
    // not become folders on the system's disc.
    const QString parent = QFileInfo(info.absoluteFilePath()).absolutePath();
    if (!QFileInfo(parent).isDir())
        throw Failure(u"输出文件夹 %1 不存在，它所在的文件夹 %2 也不存在（只新建最后一级文件夹）。"_s.arg(
            QDir::toNativeSeparators(folder), QDir::toNativeSeparators(parent)));
    if (!QDir(parent).mkdir(info.fileName()) && !QFileInfo(folder).isDir())
        throw Failure(u"无法创建输出文件夹 %1"_s.arg(QDir::toNativeSeparators(folder)));
}

FileSetWriter::FileSetWriter(QString folder, const std::function<void()> &waiting, Medium medium)
    : m_folder(std::move(folder)), m_lock(std::make_unique<FolderLock>(m_folder)), m_medium(medium)
{
    checkReady();
    if (!m_lock->tryLock()) {
        if (waiting)
            waiting();
        m_lock->lock();
    }
    const QString dicomdir = QDir(m_folder).filePath(u"DICOMDIR"_s);
    if (QFileInfo(dicomdir).isDir())
        throw Failure(u"%1 是一个文件夹，无法写入 DICOMDIR。"_s.arg(QDir::toNativeSeparators(dicomdir)));
    removeLeftovers(m_folder);
}

FileSetWriter::~FileSetWriter() = default;

namespace {

// Why writing `part` failed, as the system tells it: DCMTK's stream says only
// that it ended, on a full disc as elsewhere, so more is written to the same
// file; when that goes through the failure was not the disc's.
QString systemReason(const QString &part)
{
    QFile probe(part);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
        return probe.errorString();
    const QByteArray block(64 * 1024, '\0');
    if (probe.write(block) != block.size() || !probe.flush())
        return probe.errorString();
    return {};
}

// The object at `path`, whole or not at all. Returns the reason when it is not.
QString saveObject(const DicomObject &object, const QString &path, const QString &transferSyntax)
{
    const QString part = temporaryNameOf(path);
    temporarypaths::add(part);
    QString error;
    try {
        writeObjectFile(object, part, transferSyntax);
        renameOver(part, path);
    } catch (const Failure &failure) {
        const QString reason = systemReason(part);
        error = reason.isEmpty() ? failure.text() : u"无法写入 %1：%2"_s.arg(QDir::toNativeSeparators(path), reason);
        QFile::remove(part);
    } catch (...) { // out of memory: nothing of the object is left either
        QFile::remove(part);
        temporarypaths::forget(part);
        throw;
    }
    temporarypaths::forget(part);
    return error;
}

// A CD's profile takes uncompressed Explicit VR Little Endian only: the JPEG objects are decoded for it.
QString transferSyntaxFor(Medium medium)
{
    return medium == Medium::Cd ? QString::fromLatin1(UID_LittleEndianExplicitTransferSyntax) : QString();
}

QStringList notMadeYet(const QDir &root, const QStringList &relativeFolders)
{
    QStringList folders;
    for (const QString &relative : relativeFolders) {
        if (!root.exists(relative))
            folders.append(root.filePath(relative));
    }
    return folders;
}

} // namespace

QList<FileSetWriter::Written> FileSetWriter::writeEach(const ArchivedStudy &study, const StudyAttributes &attributes)
{
    const QString patientFolder = fileIdComponent(u"P"_s, attributes.patientId);
    const QString relativeFolder = patientFolder + u'/' + fileIdComponent(u"S"_s, study.studyUid);
    const QDir root(m_folder);
    QList<Written> written;
    // Noted before they are made, so that a signal meanwhile takes them away again when still empty.
    const QStringList made = notMadeYet(root, {patientFolder, relativeFolder});
    for (const QString &folder : made)
        temporarypaths::addFolderWhileEmpty(folder);
    if (!root.mkpath(relativeFolder)) {
        const QString error = u"无法创建文件夹 %1"_s.arg(QDir::toNativeSeparators(root.filePath(relativeFolder)));
        for (qsizetype i = 0; i < study.objects.size(); ++i)
            written.append({QString(), error});
    }
    for (qsizetype i = written.size(); i < study.objects.size(); ++i) {
        const DicomObject &object = study.objects.at(i);
        const QString path = root.filePath(relativeFolder + u'/' + fileIdComponent(QString(), object.sopInstanceUid));
        const QString error = saveObject(object, path, transferSyntaxFor(m_medium));
        written.append({error.isEmpty() ? path : QString(), error});
    }
    // Removed only when they hold nothing, an earlier run's objects included.
    root.rmdir(relativeFolder);
    root.rmdir(patientFolder);
    for (const QString &folder : made)
        temporarypaths::forget(folder);
    return written;
}

QStringList FileSetWriter::write(const ArchivedStudy &study, const StudyAttributes &attributes)
{
    QStringList paths;
    for (const Written &written : writeEach(study, attributes)) {
        if (!written.error.isEmpty())
            throw Failure(written.error);
        paths.append(written.path);
    }
    return paths;
}

FileSetWriter::Finished FileSetWriter::finish()
{
    Finished finished;
    if (!m_lock->unlockedReason().isEmpty())
        finished.warnings.append(u"无法锁定文件夹 %1（%2）：同时写入它的运行不会轮流进行。"_s.arg(
            QDir::toNativeSeparators(m_folder), m_lock->unlockedReason()));
    const QString path = QDir(m_folder).filePath(u"DICOMDIR"_s);
    const FileSetContents contents = scanFileSet(m_folder);
    for (const QString &damaged : contents.damaged)
        finished.warnings.append(
            u"%1 不是完整的 DICOM 文件，未列入 DICOMDIR。"_s.arg(QDir::toNativeSeparators(damaged)));
    const bool existed = QFileInfo::exists(path);
    if (existed && !dicomDirParses(path))
        finished.warnings.append(
            u"%1 已损坏，无法读取：已按文件夹中的对象重建。"_s.arg(QDir::toNativeSeparators(path)));
    // A folder that never held an object gets no DICOMDIR; one whose objects
    // are gone gets an empty one, never one listing files that are not there.
    if (contents.entries.isEmpty() && !existed)
        return finished;
    writeDicomDir(m_folder, contents.entries, m_medium);
    finished.path = path;
    return finished;
}

} // namespace zedirezov::dicom
