#include "app/core/patientexportname.h"

#include "app/core/reportfilling.h"
#include "report/export/filenames.h"

namespace zedirezov::app {

QString patientExportName(const ExportNameParts &parts, const DateTimeTexts &texts)
{
    // The filling's text of a date, which would read a missing one as the zero date.
    const QString text = parts.reportDate.isValid() ? exportFileNameFor(parts.reportDate, parts.name, texts)
                                                    : parts.name;
    return text.isEmpty() ? parts.id : text;
}

QString suggestedFileBaseName(const QString &exportName)
{
    return report::safeFileBaseName(exportName);
}

QString portableFileBaseName(const QString &exportName)
{
    return report::safeFileBaseName(exportName, report::NameRule::Portable);
}

} // namespace zedirezov::app
