#pragma once

#include "batch/batchcommand.h"

#include <memory>

namespace zedirezov::data {
class PatientDatabase;
class Query;
struct SearchFields;
} // namespace zedirezov::data

namespace zedirezov::batch {

/// Opens the backup set's database as the viewer's start-up does and runs the
/// search with `fields` as the search panel would. Throws Failure when there
/// is no database or the search fails.
std::unique_ptr<data::PatientDatabase> openSearch(const BackupSet &set, const data::SearchFields &fields);

/// Opens the backup set's database, lists every patient as a search with no
/// criterion does, and makes the row with this `id` current. Throws Failure
/// when there is no database or no such row.
std::unique_ptr<data::PatientDatabase> openPatient(const BackupSet &set, int id);

/// Writes a warning line to standard error for each damaged page the query's
/// opening passed over; true when there was one.
bool tellDamage(const BatchContext &context, const data::Query &query);

/// The `id` of a row of the query as text; empty when the query has no such column.
QString idText(const data::Query &query, int row);

/// The value of an `--id N` argument pair; throws UsageError otherwise.
int parseIdArgument(const QStringList &args, qsizetype &i);

/// Takes the search option at args[i] (--name, --doctor or --csid with its
/// value, kept as typed) into `fields`; false when args[i] is none of them.
/// Throws UsageError when the value is missing.
bool takeSearchOption(const QStringList &args, qsizetype &i, data::SearchFields &fields);

} // namespace zedirezov::batch
