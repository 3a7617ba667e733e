#pragma once

// The arguments by which the export and dicom commands choose their patients.

#include "batch/batchcommand.h"
#include "data/patientsearch.h"

#include <QList>

#include <memory>
#include <optional>

namespace zedirezov::data {
class PatientDatabase;
class Query;
} // namespace zedirezov::data

namespace zedirezov::batch {

/// The patient of --id, those a search finds, or all of them.
struct PatientChoice
{
    std::optional<int> id;
    data::SearchFields search;
    bool searched = false; ///< a search option was given
    bool all = false;
};

/// The usage of these arguments, for a command's usage line.
QString patientChoiceUsage();

/// Takes --id N, --all or a search option at args[i] into `choice`; false
/// when args[i] is none of them. Throws UsageError when a value is missing.
bool takePatientChoice(const QStringList &args, qsizetype &i, PatientChoice &choice);

/// Throws UsageError, naming `command`, unless exactly one way of choosing was given.
void requireOnePatientChoice(const PatientChoice &choice, const QString &command);

/// The database with the chosen patients listed: the search's rows, or every
/// row with the one of --id current. Throws Failure as openSearch and openPatient do.
std::unique_ptr<data::PatientDatabase> openChosenPatients(const BackupSet &set, const PatientChoice &choice);

/// The rows of `query` chosen: the current one for --id, else all.
QList<int> chosenRows(const data::Query &query, const PatientChoice &choice);

/// The search an export job repeats for the chosen patients: none for --id.
data::SearchFields jobSearch(const PatientChoice &choice);

/// The value following the option at args[i]; throws UsageError when it is missing or empty.
QString optionValue(const QStringList &args, qsizetype &i);

} // namespace zedirezov::batch
