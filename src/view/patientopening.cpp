#include "view/patientopening.h"

using namespace Qt::StringLiterals;

namespace zedirezov::view {

void DBGridXDblClick(const PatientOpeningSteps &steps)
{
    if (!steps.isQueryOpen())
        return;
    steps.clearDetails();
    ShowPatientDetails(steps);
    steps.switchView();
}

void ShowPatientDetails(const PatientOpeningSteps &steps)
{
    if (!steps.isQueryOpen())
        return;
    WritePatientDetails(steps.readText, steps.appendDetailsLine);
    // Everything is read from the current row before the report re-opens the query.
    steps.loadPatientImages(steps.readText(u"ImagePath"_s));
    const int id = steps.readInteger(u"id"_s);
    steps.loadPatientReport(id);
}

} // namespace zedirezov::view
