#include "view/patientopening.h"

#include "view/patientdetails.h"

using namespace Qt::StringLiterals;

namespace zedirezov::view {

void openPatient(PatientOpeningSteps &steps)
{
    if (!steps.hasSearchResult())
        return;
    steps.clearDetails();
    showPatient(steps);
    steps.applyViewSwitch();
}

void showPatient(PatientOpeningSteps &steps)
{
    if (!steps.hasSearchResult())
        return;
    writePatientDetails([&steps](const QString &column) { return steps.readText(column); },
                        [&steps](const QString &line) { steps.appendDetailsLine(line); });
    // Everything is read from the current row before the report re-opens the query.
    steps.showImages(steps.readText(u"ImagePath"_s));
    const int id = steps.readInteger(u"id"_s);
    steps.showReport(id);
}

} // namespace zedirezov::view
