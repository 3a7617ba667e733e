/*
 * Builds one patient's record for the disc's web part from a database row and the outcome of the
 * DICOM part. archivedForDisc() turns the study's left-out files into a map from path to reason;
 * discPatientOf() reads the row's columns and sorts the folder's stills and clips by that map. The
 * lookups compare exact strings, so the map and the listings must spell a path alike.
 */
#include "batch/discpatients.h"

#include "batch/batchcommand.h"
#include "batch/batchoutput.h"

#include "common/failure.h"
#include "data/query/query.h"
#include "dicom/mjpegclip.h"
#include "dicom/studyarchive.h"
#include "media/mediafiles.h"
#include "view/patientdetails.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::batch {

namespace {

// A column the query lacks reads as empty text, so callers need no check of their own.
QString textOf(const data::Query &query, int row, const QString &column)
{
    const int index = query.columnIndex(column);
    return index < 0 ? QString() : query.text(row, index);
}

QStringList textsOf(const data::Query &query, int row, const QStringList &columns)
{
    QStringList texts;
    for (const QString &column : columns) {
        const QString text = textOf(query, row, column).trimmed();
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts;
}

// Joins a date column and a separate time column: 2024-03-05 00:00 with "8:18:17" becomes
// 2024-03-05 08:18:17. Without a usable date the result is invalid, whatever the time column
// holds.
QDateTime examinedOf(const data::Query &query, int row)
{
    const int index = query.columnIndex(u"baogaoriqi");
    const QVariant value = index < 0 ? QVariant() : query.value(row, index);
    if (value.isNull() || !value.canConvert<QDateTime>())
        return {};
    QDateTime when = value.toDateTime();
    if (!when.isValid() || when.date().year() < 1900)
        return {};
    const QTime time = QTime::fromString(textOf(query, row, u"baogaoshijian"_s).trimmed(), u"H:mm:ss"_s);
    // Only midnight counts as a missing time; a date that already carries another time keeps it.
    if (time.isValid() && when.time() == QTime(0, 0))
        when.setTime(time);
    return when;
}

// The clips as the page shows them: those the DICOM part archived, with the
// frame time it gave their objects, and those it left out with its reason.
void takeClips(const ArchivedForDisc &archived, disc::DiscPatient &p)
{
    // QDir takes an empty name for the working directory, whose files are not the patient's.
    if (archived.folder.isEmpty())
        return;
    for (const QString &clip : media::listClips(archived.folder)) {
        const QString path = QDir(archived.folder).filePath(clip);
        if (archived.leftOut.contains(path))
            p.leftOutClips.append({clip, archived.leftOut.value(path)});
        else
            p.clips.append({path, dicom::readAviClip(path).frameTimeMs});
    }
}

} // namespace

ArchivedForDisc archivedForDisc(const QString &folder, const QByteArray &reportPdf, const dicom::ArchivedStudy &study)
{
    ArchivedForDisc archived{folder, reportPdf, {}};
    for (const dicom::ArchivedStudy::LeftOut &left : study.leftOut)
        archived.leftOut.insert(left.file, u"未归档为 DICOM："_s + left.reason);
    return archived;
}

disc::DiscPatient discPatientOf(data::Query &query, int row, const ArchivedForDisc &archived, const QString &reportHtml)
{
    disc::DiscPatient p;
    p.csid = textOf(query, row, u"csid"_s);
    p.name = textOf(query, row, u"name"_s);
    p.sex = textOf(query, row, u"sex"_s);
    p.age = textOf(query, row, u"age"_s) + textOf(query, row, u"ageunit"_s);
    p.department = textOf(query, row, u"songjianpart"_s);
    p.doctor = textOf(query, row, u"jianchadoc"_s);
    p.examined = examinedOf(query, row);
    p.numbers = textsOf(query, row, {u"zhuyuannum"_s, u"menzhennum"_s, u"bednum"_s, u"shebalhao"_s});
    p.doctors = textsOf(query, row, {u"shenqingdoc"_s, u"baogaodoc"_s, u"shenhedoc"_s});
    p.part = textOf(query, row, u"jianchapart"_s);
    p.findings = textOf(query, row, u"jinchasuojian"_s);
    p.conclusion = textOf(query, row, u"jianchajielun"_s);
    // The details callback reads through field(), which is given no row, so the current row must
    // be set first.
    query.setCurrentRow(row);
    try {
        p.details = view::patientDetailsLines([&](const QString &column) { return query.field(column).text(); });
    } catch (const Failure &failure) {
        // A Failure leaves the details unassigned, so its text becomes their only entry and the
        // rest of the record is still filled.
        p.details.append(failure.text());
    }
    p.reportHtml = reportHtml;
    p.reportPdf = archived.reportPdf;
    // The web part shows what the DICOM part holds: a still it left out is listed, not copied.
    for (const QString &still : media::listStills(archived.folder)) {
        // A still is looked up as listed, without joining the folder to it as takeClips() does for
        // clips.
        if (archived.leftOut.contains(still))
            p.leftOutStills.append({QFileInfo(still).fileName(), archived.leftOut.value(still)});
        else
            p.stills.append(still);
    }
    takeClips(archived, p);
    return p;
}

int warnOfWebContent(QTextStream &err, const QStringList &warnings, int status)
{
    for (const QString &warning : warnings)
        err << u"warning: "_s << escapeControls(warning) << u'\n';
    // Only ExitOk turns into ExitWithWarnings; an ExitFailure stays, however many warnings were
    // written.
    return warnings.isEmpty() || status != ExitOk ? status : ExitWithWarnings;
}

} // namespace zedirezov::batch
