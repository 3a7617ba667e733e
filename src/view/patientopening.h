#pragma once

#include "view/patientdetails.h"

#include <functional>

namespace zedirezov::view {

/// What an opening of a patient runs, each step supplied by the main window.
/// A step that fails throws; the opening ends there and what the steps before
/// it did stays.
struct PatientOpeningSteps
{
    std::function<bool()> isQueryOpen;            ///< a search has succeeded
    std::function<void()> clearDetails;           ///< empties the details control
    ColumnReader readText;                        ///< a column of the current row as text
    std::function<int(const QString &)> readInteger; ///< a column of the current row as an integer
    LineSink appendDetailsLine;                   ///< appends one line to the details control
    std::function<void(const QString &imagePath)> loadPatientImages;
    std::function<void(int id)> loadPatientReport;
    std::function<void()> switchView;             ///< the view switch
};

/// The double-click on the result grid: empties the details, shows the
/// current patient, then runs the view switch. Nothing happens before a
/// successful search.
void DBGridXDblClick(const PatientOpeningSteps &steps);

/// Writes the details, loads the images and clips from the stored image
/// path, then prepares the report of the row's id.
void ShowPatientDetails(const PatientOpeningSteps &steps);

} // namespace zedirezov::view
