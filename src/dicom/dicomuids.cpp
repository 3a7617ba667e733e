/*
 * Derives repeatable DICOM UIDs from the content of a database file. forDatabase() hashes the file
 * once, and uid() mixes that digest with a row id and an object name into a UUID, which uuidUid()
 * writes as a decimal UID. A changed database file therefore gives its objects new UIDs.
 */
#include "dicom/dicomuids.h"

#include "common/failure.h"
#include "common/regularfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::dicom {

UidSource UidSource::forDatabase(const QString &databaseFile)
{
    QFile file;
    QString reason;
    if (!files::openRegularFile(file, databaseFile, &reason))
        throw Failure(u"无法读取 %1：%2"_s.arg(QDir::toNativeSeparators(databaseFile), reason));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        throw Failure(u"无法读取 %1：%2"_s.arg(QDir::toNativeSeparators(databaseFile), file.errorString()));
    return UidSource(hash.result());
}

QString UidSource::uid(const QString &rowId, const QString &object) const
{
    // A name-based UUID (version 5 layout): SHA-1 over the name, 16 bytes kept.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(m_digest);
    // Zero bytes keep the parts apart: 1 and 23 would otherwise hash like 12 and 3.
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(rowId.toUtf8());
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(object.toUtf8());
    QByteArray uuid = hash.result().left(16);
    // Version and variant bits replace hash bits: 0xAB becomes 0x5B here, and 0xFF becomes 0xBF in
    // byte 8.
    uuid[6] = char((uchar(uuid.at(6)) & 0x0F) | 0x50);
    uuid[8] = char((uchar(uuid.at(8)) & 0x3F) | 0x80);
    return uuidUid(uuid);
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
