#pragma once

#include <QString>

namespace zedirezov::view {

/// What an opening of a patient runs, each step supplied by the main window.
/// A step that fails throws; the opening ends there and what the steps before
/// it did stays.
class PatientOpeningSteps
{
public:
    virtual ~PatientOpeningSteps() = default;

    /// A search has succeeded: its query is open on a current row.
    virtual bool hasSearchResult() const = 0;
    /// A column of the current row as text; throws for a column the table lacks.
    virtual QString readText(const QString &column) const = 0;
    /// A column of the current row as an integer.
    virtual int readInteger(const QString &column) const = 0;

    /// Empties the details text.
    virtual void clearDetails() = 0;
    /// Appends one line to the details text.
    virtual void appendDetailsLine(const QString &line) = 0;
    /// Shows the stills and clips of the row's stored image path.
    virtual void showImages(const QString &storedImagePath) = 0;
    /// Prepares and shows the report of the row with this id.
    virtual void showReport(int id) = 0;
    /// Turns to the page that the view switch chooses.
    virtual void applyViewSwitch() = 0;
};

/// The double-click on the result grid: empties the details, shows the
/// current patient, then runs the view switch. Nothing happens before a
/// successful search.
void openPatient(PatientOpeningSteps &steps);

/// Writes the details, loads the images and clips from the stored image
/// path, then prepares the report of the row's id.
void showPatient(PatientOpeningSteps &steps);

} // namespace zedirezov::view
