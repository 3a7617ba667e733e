#include "dicom/dicomuids.h"

#include "dicom/studyattributes.h"

#include <QCryptographicHash>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::dicom {

namespace {

// Each part with its length before it, so that no two lists of parts hash alike
// ("1" + "2x" is not "12" + "x").
void addPart(QCryptographicHash &hash, QByteArrayView part)
{
    const quint32 size = quint32(part.size());
    const char length[4] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
    hash.addData(QByteArrayView(length, 4));
    hash.addData(part);
}

} // namespace

QString StudyUids::study() const
{
    return uid("study");
}

QString StudyUids::series(QStringView which) const
{
    return uid("series/" + which.toUtf8());
}

QString StudyUids::object(QStringView kind, QStringView name, QByteArrayView bytesDigest) const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    addPart(hash, kind.toUtf8());
    addPart(hash, name.toUtf8());
    addPart(hash, bytesDigest);
    return uid("object/" + hash.result());
}

QString StudyUids::uid(QByteArrayView name) const
{
    // A name-based UUID (version 5 layout): SHA-1 over the study's key and the name, 16 bytes kept.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    addPart(hash, m_key);
    addPart(hash, name);
    QByteArray uuid = hash.result().left(16);
    uuid[6] = char((uchar(uuid.at(6)) & 0x0F) | 0x50);
    uuid[8] = char((uchar(uuid.at(8)) & 0x3F) | 0x80);
    return uuidUid(uuid);
}

StudyUids UidSource::studyUids(const StudyAttributes &a) const
{
    // What a later disc of the same workstation holds alike for the same
    // examination. The report date is left out: a report dated again is the
    // same examination. The values are hashed as stored, before any is made to
    // fit an attribute, so that names the mending would make alike stay apart.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    addPart(hash, "zedirezov examination 2");
    for (const QString *part : {&m_hospital, &a.room, &a.deviceModel, &a.rowId, &a.csid, &a.patientName, &a.storedSex})
        addPart(hash, part->toUtf8());
    return StudyUids(hash.result());
}

// BLAKE2b: as strong as SHA-256 and about two and a half times as fast here,
// where every still and report of a disc is hashed on the run's one writing thread.
QByteArray bytesDigest(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256);
}

QString uuidUid(const QByteArray &uuid)
{
    unsigned __int128 value = 0;
    for (const char byte : uuid.left(16))
        value = (value << 8) | uchar(byte);
    QString digits;
    // Runs at least once, so a zero value gives the digit 0.
    do {
        digits.prepend(QChar(u'0' + int(value % 10)));
        value /= 10;
    } while (value != 0);
    return u"2.25."_s + digits;
}

} // namespace zedirezov::dicom
