/*
 * Turns the patient arguments into a PatientChoice and the choice into rows of an opened database.
 * A command feeds its arguments through takePatientChoice, checks the result with
 * requireOnePatientChoice, then opens the database and asks for the chosen rows. The row filter
 * relies on openPatient having made the wanted row current.
 */
#include "batch/patientchoice.h"
#include "batch/patientlookup.h"

#include "data/patientdatabase.h"

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::batch {

QString patientChoiceUsage()
{
    return u"(--id N | --all | [--name TEXT] [--doctor TEXT] [--csid TEXT])"_s;
}

bool takePatientChoice(const QStringList &args, qsizetype &i, PatientChoice &choice)
{
    const QString &arg = args.at(i);
    if (arg == u"--id")
        choice.id = parseIdArgument(args, i);
    else if (arg == u"--all")
        choice.all = true;
    else if (takeSearchOption(args, i, choice.search))
        choice.searched = true;
    else
        return false;
    return true;
}

void requireOnePatientChoice(const PatientChoice &choice, const QString &command)
{
    // Several search options count as one way, since they share one flag: "--name A --doctor B"
    // gives 1 and passes, "--id 3 --all" gives 2 and no choice gives 0, both refused.
    if (int(choice.id.has_value()) + int(choice.searched) + int(choice.all) != 1)
        throw UsageError{u"%1 needs one of --id N, a search (--name, --doctor, --csid) or --all"_s.arg(command)};
}

std::unique_ptr<data::PatientDatabase> openChosenPatients(const BackupSet &set, const PatientChoice &choice)
{
    return choice.id ? openPatient(set, *choice.id) : openSearch(set, choice.search);
}

QList<int> chosenRows(const data::Query &query, const PatientChoice &choice)
{
    // -1 stands for no single row and lets every row through.
    const int only = choice.id ? query.currentRow() : -1;
    QList<int> rows;
    for (int row = 0; row < query.rowCount(); ++row) {
        if (only < 0 || row == only)
            rows.append(row);
    }
    return rows;
}

data::SearchFields jobSearch(const PatientChoice &choice)
{
    // openPatient lists with empty fields too, so a row number taken from that listing fits the
    // repeated search.
    return choice.id ? data::SearchFields{} : choice.search;
}

QString optionValue(const QStringList &args, qsizetype &i)
{
    if (i + 1 >= args.size() || args.at(i + 1).isEmpty())
        throw UsageError{u"%1 needs a value"_s.arg(args.at(i))};
    return args.at(++i);
}

} // namespace zedirezov::batch
