#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace zedirezov::data {
class Query;
}

namespace zedirezov::dicom {

/// One of the workstation's own numbers of the patient, kept beside the
/// Patient ID (Other Patient IDs Sequence) for a hospital that maps it.
struct OtherPatientId
{
    QString id;     ///< the number as stored
    QString issuer; ///< what kind of number it is: 档案号, 门诊号, 住院号
    friend bool operator==(const OtherPatientId &, const OtherPatientId &) = default;
};

/// What every object of one examination carries: the Patient and Study
/// modules, from one row of the patient table. Texts as stored: the objects'
/// builders make them fit their attributes (dicomtext.h).
struct StudyAttributes
{
    QString rowId;                         ///< the row's `id`, for the UIDs
    QString csid;                          ///< the row's `csid`, for the UIDs
    QString patientName;                   ///< the Chinese name as stored
    QString storedSex;                     ///< `sex` as stored, for the UIDs
    QString patientId;                     ///< `csid`, or the column named for it
    QString issuerOfPatientId;             ///< --issuer; empty: left out
    QList<OtherPatientId> otherPatientIds; ///< `csid`, the outpatient and inpatient numbers the row holds
    QString sex;                           ///< "M", "F" or empty when unknown
    QString age;                           ///< "035Y"…; empty when the row gives none
    QString studyDate;                     ///< "YYYYMMDD"; empty without a report date
    QString studyTime;                     ///< "HHMMSS"; empty without a report date
    QString referringPhysician;            ///< `shenqingdoc`
    QString studyDescription;              ///< `jianchapart`
    QString institutionName;               ///< the hospital of Autorun.inf
    QString room;                          ///< `WorkRoomName`; empty where the table lacks it
    QString deviceModel; ///< `shebeixinghao`, Manufacturer's Model Name; empty where the table lacks it
};

/// Patient's Sex of the stored text: 男 "M", 女 "F", anything else empty
/// (unknown; "O" would say "other").
QString dicomSex(const QString &stored);

/// Patient's Age of `age` and `ageunit`: a whole number of at most three
/// digits with 岁, 月, 周 or 天 gives "nnnY", "nnnM", "nnnW" or "nnnD";
/// anything else gives empty text (the attribute is left out).
QString dicomAge(const QString &age, const QString &unit);

struct StudyDateTime
{
    QString date; ///< "YYYYMMDD" or empty
    QString time; ///< "HHMMSS" or empty
};

/// Study Date and Time of `baogaoriqi` (a date-time, NULL or the zero date
/// for none) and `baogaoshijian` (a time as text): the date and its time of
/// day; at midnight the time of `baogaoshijian` when it holds a valid one.
/// No report date gives both empty, never 18991230.
StudyDateTime studyDateTime(const QVariant &reportDate, const QString &reportTime);

/// The date and time the examination's documents carry (the report's
/// printing date, the PDF's creation date): the Study Date and Time, or 30
/// December 1899, the zero date the workstation's report reads for a row
/// without a report date. Never the clock, so that every run writes the same.
QDateTime documentDateTime(const StudyAttributes &attributes);

/// The attributes of row `row` of the patient query. `patientIdColumn` names
/// the column for Patient ID (empty: `csid`); a row where it is empty falls
/// back to `csid`. `WorkRoomName`, `shebeixinghao`, `menzhennum` and
/// `zhuyuannum` are read where the table has them; throws Failure for another
/// column the table lacks.
StudyAttributes studyAttributesOf(const data::Query &query, int row, const QString &patientIdColumn,
                                  const QString &institutionName);

} // namespace zedirezov::dicom
