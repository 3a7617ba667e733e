/*
 * Turns one row of the patient query into the StudyAttributes that the DICOM objects are built
 * from. studyAttributesOf() fetches the cells by column name and passes sex, age and report date
 * through the converters above it, which answer unusable values with empty text instead of an
 * error. Only a missing required column throws. documentDateTime() goes the other way and parses
 * the finished date and time texts back.
 */
#include "dicom/studyattributes.h"

#include "common/failure.h"
#include "data/query/field.h"
#include "data/query/query.h"

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::dicom {

QString dicomSex(const QString &stored)
{
    const QString sex = stored.trimmed();
    if (sex == u"男")
        return u"M"_s;
    if (sex == u"女")
        return u"F"_s;
    return {};
}

QString dicomAge(const QString &age, const QString &unit)
{
    static const QHash<QString, QChar> units{{u"岁"_s, u'Y'}, {u"月"_s, u'M'}, {u"周"_s, u'W'}, {u"天"_s, u'D'}};
    const auto found = units.constFind(unit.trimmed());
    const QString digits = age.trimmed();
    // Checked before padding, so "1000" is refused rather than cut, and a missing age does not
    // become "000Y".
    if (found == units.constEnd() || digits.isEmpty() || digits.size() > 3)
        return {};
    for (const QChar c : digits) {
        // Compared with the ASCII digits only; a sign, a decimal point or a full-width digit makes
        // the age unknown.
        if (c < u'0' || c > u'9')
            return {};
    }
    // "35" with 岁 gives "035Y", "5" with 月 gives "005M".
    return digits.rightJustified(3, u'0') + *found;
}

namespace {

QTime timeOfText(const QString &text)
{
    // The format must fit the whole text, so "8:05" fails the first and is read by the second as
    // 08:05:00.
    for (const QString &format : {u"H:mm:ss"_s, u"H:mm"_s}) {
        const QTime time = QTime::fromString(text.trimmed(), format);
        if (time.isValid())
            return time;
    }
    return {};
}

} // namespace

StudyDateTime studyDateTime(const QVariant &reportDate, const QString &reportTime)
{
    if (reportDate.isNull() || !reportDate.canConvert<QDateTime>())
        return {};
    const QDateTime when = reportDate.toDateTime();
    // Only the date is compared, so a zero date that carries a time of day still counts as no
    // date.
    if (!when.isValid() || when.date() == data::oleZeroDateTime().date())
        return {};
    QTime time = when.time();
    // Midnight is taken as "no time given": with "8:05" in reportTime the result is "080500". If
    // that text is empty or invalid, "000000" stays.
    if (time == QTime(0, 0)) {
        const QTime stored = timeOfText(reportTime);
        if (stored.isValid())
            time = stored;
    }
    return {when.date().toString(u"yyyyMMdd"_s), time.toString(u"HHmmss"_s)};
}

QDateTime documentDateTime(const StudyAttributes &attributes)
{
    // The formats must match those studyDateTime() writes. An empty studyDate parses to an invalid
    // date and leads to the fallback.
    const QDateTime when(QDate::fromString(attributes.studyDate, u"yyyyMMdd"_s),
                         QTime::fromString(attributes.studyTime, u"HHmmss"_s));
    return when.isValid() ? when : data::oleZeroDateTime();
}

namespace {

QString textOf(const data::Query &query, int row, QStringView column)
{
    const int index = query.columnIndex(column);
    // Thrown for an absent column only; an empty cell comes back as empty text.
    if (index < 0)
        throw Failure(u"Field '%1' not found"_s.arg(column));
    return query.text(row, index).trimmed();
}

// A column the workstation's table holds only in some versions: empty where it lacks it.
QString optionalTextOf(const data::Query &query, int row, QStringView column)
{
    const int index = query.columnIndex(column);
    return index < 0 ? QString() : query.text(row, index).trimmed();
}

// The workstation's own numbers of the patient, each with what it is.
QList<OtherPatientId> otherPatientIdsOf(const data::Query &query, int row, const QString &csid)
{
    QList<OtherPatientId> ids;
    // The csid is listed first, even where it also serves as the Patient ID; equal numbers are not
    // merged.
    if (!csid.isEmpty())
        ids.append({csid, u"档案号"_s});
    const std::pair<QStringView, QString> numbers[] = {{u"menzhennum", u"门诊号"_s}, {u"zhuyuannum", u"住院号"_s}};
    for (const auto &[column, issuer] : numbers) {
        const QString number = optionalTextOf(query, row, column);
        // The text is already trimmed, so a cell of blanks adds no entry.
        if (!number.isEmpty())
            ids.append({number, issuer});
    }
    return ids;
}

} // namespace

StudyAttributes studyAttributesOf(const data::Query &query, int row, const QString &patientIdColumn,
                                  const QString &institutionName)
{
    // issuerOfPatientId is not filled here and stays empty for the caller to set.
    StudyAttributes a;
    a.rowId = textOf(query, row, u"id");
    a.csid = textOf(query, row, u"csid");
    a.patientName = textOf(query, row, u"name");
    // A column that is named but absent throws; only an empty cell, or no name at all, falls back
    // to csid below. With csid empty too, the Patient ID stays empty.
    a.patientId = patientIdColumn.isEmpty() ? QString() : textOf(query, row, patientIdColumn);
    if (a.patientId.isEmpty())
        a.patientId = a.csid;
    a.otherPatientIds = otherPatientIdsOf(query, row, a.csid);
    a.storedSex = textOf(query, row, u"sex");
    a.sex = dicomSex(a.storedSex);
    a.age = dicomAge(textOf(query, row, u"age"), textOf(query, row, u"ageunit"));
    // Looked up by hand because studyDateTime() needs the value as a QVariant, which textOf()
    // would have turned into text.
    const int dateColumn = query.columnIndex(u"baogaoriqi");
    if (dateColumn < 0)
        throw Failure(u"Field 'baogaoriqi' not found"_s);
    // The time column is read in any case, so it must exist even when the date has its own time of
    // day.
    const StudyDateTime when = studyDateTime(query.value(row, dateColumn), textOf(query, row, u"baogaoshijian"));
    a.studyDate = when.date;
    a.studyTime = when.time;
    a.referringPhysician = textOf(query, row, u"shenqingdoc");
    a.studyDescription = textOf(query, row, u"jianchapart");
    a.institutionName = institutionName;
    a.room = optionalTextOf(query, row, u"WorkRoomName");
    a.deviceModel = optionalTextOf(query, row, u"shebeixinghao");
    return a;
}

} // namespace zedirezov::dicom
