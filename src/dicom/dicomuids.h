#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace zedirezov::dicom {

struct StudyAttributes;

/// The UIDs of one examination's study, series and objects: name-based, from
/// the examination's identity (StudyUids::key()) and each object's own name.
class StudyUids
{
public:
    /// `key`: the examination's identity as UidSource::studyUids() makes it.
    explicit StudyUids(QByteArray key) : m_key(std::move(key)) {}

    QString study() const;
    /// "stills", "clips" or "report": a series of the study.
    QString series(QStringView which) const;
    /// An object of `kind` ("still", "clip", "report") named `name` (its file's
    /// name, empty for the report) with the digest of its bytes (empty where
    /// its bytes do not name it).
    QString object(QStringView kind, QStringView name, QByteArrayView bytesDigest = {}) const;

    /// The examination's identity, for tests and logs.
    QByteArray key() const { return m_key; }

private:
    QString uid(QByteArrayView name) const;

    QByteArray m_key;
};

/// The UIDs of a backup set's examinations, made from what identifies each
/// examination on any disc its workstation wrote: the hospital (Autorun.inf),
/// the workstation's room and device model where its table has them, the
/// row's `id` and `csid`, the patient's name and sex as stored. Never the
/// database file's bytes, its path or the clock, and not the report date: the
/// same examination on a later disc, or archived again, gets the same UIDs, so
/// a PACS keeps it once; the same `id` under another name, sex, room or
/// hospital shares none.
class UidSource
{
public:
    /// `hospital`: the hospital name of the backup set's Autorun.inf, as read.
    explicit UidSource(QString hospital) : m_hospital(std::move(hospital)) {}

    StudyUids studyUids(const StudyAttributes &attributes) const;

private:
    QString m_hospital;
};

/// The BLAKE2b-256 digest of `bytes`, for StudyUids::object().
QByteArray bytesDigest(QByteArrayView bytes);

/// The UID "2.25.N" of a 16-byte UUID: N its 128 bits as an unsigned decimal number.
QString uuidUid(const QByteArray &uuid);

} // namespace zedirezov::dicom
