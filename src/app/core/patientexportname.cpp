#include "app/core/patientexportname.h"

#include "app/core/reportfilling.h"

namespace zedirezov::app {

QString patientExportName(const ExportNameParts &parts, const DateTimeTexts &texts)
{
    // The filling's text of a date, which would read a missing one as the zero date.
    const QString text = parts.reportDate.isValid() ? exportFileNameFor(parts.reportDate, parts.name, texts)
                                                    : parts.name;
    return text.isEmpty() ? parts.id : text;
}

} // namespace zedirezov::app
