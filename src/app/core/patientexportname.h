#pragma once

#include <QDateTime>
#include <QString>

namespace zedirezov::app {

struct DateTimeTexts;

/// What a patient's exported files are named after.
struct ExportNameParts
{
    QDateTime reportDate; ///< invalid when the row holds no report date
    QString name;         ///< the patient's name as text
    QString id;           ///< the patient's id as text
};

/// `ExportFileName` of a patient: the report date's text and the name, as the
/// filling writes them. A row without a report date gives the name alone (not
/// the zero date 1899-12-30), and one without either gives the patient's id.
QString patientExportName(const ExportNameParts &parts, const DateTimeTexts &texts);

/// The name offered for a file: `exportName` with what a file name on this
/// platform cannot hold replaced by '_', bidirectional controls removed, a name
/// Windows reserves behind a leading '_', cut to leave room for an extension;
/// never empty, "." or "..".
QString suggestedFileBaseName(const QString &exportName);

/// The name the batch tool writes a patient's files under: `exportName` as FAT,
/// exFAT, NTFS and Windows shares hold it on every platform (':' as '.', so that
/// 8:18:17 reads 8.18.17), so that the files can be copied to any disc.
QString portableFileBaseName(const QString &exportName);

} // namespace zedirezov::app
