#pragma once

#include <QByteArray>
#include <QString>

namespace zedirezov::dicom {

/// The UIDs of a backup set's objects, made from the backup set itself: a
/// hash of the database file's bytes (never its path, which changes with the
/// mount), the patient row's id and the object's own name. Archiving the same
/// set twice gives the same UIDs, so a PACS keeps each object once.
class UidSource
{
public:
    /// `databaseDigest`: the SHA-256 of the database file's bytes.
    explicit UidSource(QByteArray databaseDigest) : m_digest(std::move(databaseDigest)) { }

    /// Hashes the database file; throws Failure when it cannot be read.
    static UidSource forDatabase(const QString &databaseFile);

    /// "2.25." and the UUID of (database, row id, object) as a decimal number.
    QString uid(const QString &rowId, const QString &object) const;

private:
    QByteArray m_digest;
};

/// The UID "2.25.N" of a 16-byte UUID: N its 128 bits as an unsigned decimal number.
QString uuidUid(const QByteArray &uuid);

} // namespace zedirezov::dicom
