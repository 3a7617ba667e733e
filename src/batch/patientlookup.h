#pragma once

#include "batch/batchcommand.h"

#include <memory>

namespace zedirezov::data {
class PatientDatabase;
}

namespace zedirezov::batch {

/// Opens the backup set's database as the viewer's start-up does, lists every
/// patient as a search with no criterion does, and makes the row with this
/// `id` current. Throws Failure when there is no database or no such row.
std::unique_ptr<data::PatientDatabase> openPatient(const BackupSet &set, int id);

/// The value of an `--id N` argument pair; throws UsageError otherwise.
int parseIdArgument(const QStringList &args, qsizetype &i);

} // namespace zedirezov::batch
