#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace zedirezov::data {
class Query;
}

namespace zedirezov::dicom {

/// What every object of one examination carries: the Patient and Study
/// modules, from one row of the patient table. Texts as DICOM writes them.
struct StudyAttributes
{
    QString rowId;              ///< the row's `id`, for the UIDs
    QString patientName;        ///< the Chinese name as stored
    QString patientId;          ///< `csid`, or the column named for it
    QString sex;                ///< "M", "F" or "O"
    QString age;                ///< "035Y"…; empty when the row gives none
    QString studyDate;          ///< "YYYYMMDD"; empty without a report date
    QString studyTime;          ///< "HHMMSS"; empty without a report date
    QString referringPhysician; ///< `shenqingdoc`
    QString studyDescription;   ///< `jianchapart`
    QString institutionName;    ///< the hospital of Autorun.inf
};

/// Patient's Sex of the stored text: 男 "M", 女 "F", anything else "O".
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

/// The attributes of row `row` of the patient query. `patientIdColumn` names
/// the column for Patient ID (empty: `csid`); a row where it is empty falls
/// back to `csid`. Throws Failure for a column the table lacks.
StudyAttributes studyAttributesOf(const data::Query &query, int row, const QString &patientIdColumn,
                                  const QString &institutionName);

} // namespace zedirezov::dicom
