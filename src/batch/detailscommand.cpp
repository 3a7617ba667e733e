#include "batch/batchcommand.h"
#include "batch/batchoutput.h"
#include "batch/patientlookup.h"

#include "data/patientdatabase.h"
#include "view/patientdetails.h"

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::batch {

namespace {

// The details text of one patient, line by line, as the details page holds it.
int runDetails(const BatchContext &context, const QStringList &args)
{
    int id = 0;
    bool haveId = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) != u"--id")
            throw UsageError{u"unknown argument %1"_s.arg(args.at(i))};
        id = parseIdArgument(args, i);
        haveId = true;
    }
    if (!haveId)
        throw UsageError{u"details needs --id N"_s};
    const auto dm = openPatient(context.backupSet, id);
    // Lines written before a failure are printed, as the details page keeps them.
    view::writePatientDetails([&](const QString &column) { return dm->query().field(column).text(); },
                              [&](const QString &line) { writeLine(context.out, line); });
    return ExitOk;
}

} // namespace

BatchCommand detailsCommand()
{
    return {u"details"_s, u"--id N"_s, runDetails};
}

} // namespace zedirezov::batch
