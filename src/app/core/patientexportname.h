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

} // namespace zedirezov::app
