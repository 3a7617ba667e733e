/*
 * Runs a patient search and writes the rows it finds as text: the id first, then one field for
 * each grid column, in the grid's order. The arguments are parsed in full before the database is
 * opened, so a usage error costs no connection. Damage is told after the rows and changes only the
 * exit status.
 */
#include "batch/batchcommand.h"
#include "batch/batchoutput.h"
#include "batch/patientlookup.h"

#include "data/connection/databasesettings.h"
#include "data/patientdatabase.h"
#include "data/patientsearch.h"
#include "data/query/gridcolumns.h"

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::batch {

namespace {

data::SearchFields parseListArguments(const QStringList &args)
{
    data::SearchFields fields;
    for (qsizetype i = 0; i < args.size(); ++i) {
        // A taken option leaves i on its value, and the loop's ++i passes it: with --name X at 0
        // and 1, the next turn starts at 2.
        if (takeSearchOption(args, i, fields))
            continue;
        if (args.at(i) != u"--group-by-doctor")
            throw UsageError{u"unknown argument %1"_s.arg(args.at(i))};
        fields.groupByDoctor = true;
    }
    return fields;
}

int runList(const BatchContext &context, const QStringList &args)
{
    const data::SearchFields fields = parseListArguments(args);
    // Same file, same password setting as the viewer's start-up; without a
    // database the search fails with the file and why, as the window says it.
    const auto dm = openSearch(context.backupSet, fields);
    const data::Query &query = dm->query();
    const int idColumn = query.columnIndex(u"id");
    QList<int> columns;
    // A grid field the query lacks keeps its place as a negative index, written below as an empty
    // text, so later fields don't shift.
    for (const data::GridColumn &grid : data::gridColumns())
        columns.append(query.columnIndex(grid.field));
    for (int row = 0; row < query.rowCount(); ++row) {
        QStringList line;
        line.reserve(columns.size() + 1);
        line.append(idColumn < 0 ? QString() : query.text(row, idColumn));
        for (const int column : columns)
            line.append(column < 0 ? QString() : query.text(row, column));
        writeRow(context.out, line);
    }
    return tellDamage(context, query) ? ExitWithWarnings : ExitOk;
}

} // namespace

BatchCommand listCommand()
{
    return {u"list"_s, u"[--name TEXT] [--doctor TEXT] [--csid TEXT] [--group-by-doctor]"_s, runList};
}

} // namespace zedirezov::batch
