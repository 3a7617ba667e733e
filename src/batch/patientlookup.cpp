/*
 * Opens the database for the batch commands and reads their search arguments. openPatient builds
 * on openSearch with empty fields and then moves the query's current row, so both hand the caller
 * an open database that owns its query. The argument readers share one convention: i enters on the
 * option and leaves on its value.
 */
#include "batch/patientlookup.h"

#include "common/failure.h"
#include "data/connection/databasesettings.h"
#include "data/patientdatabase.h"
#include "data/patientsearch.h"

#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::batch {

std::unique_ptr<data::PatientDatabase> openSearch(const BackupSet &set, const data::SearchFields &fields)
{
    auto dm = std::make_unique<data::PatientDatabase>(
        data::ConnectionSettings{set.databaseFile(), data::databasePasswordSetting()});
    // A failed connection is told as a search on it is in the window: with
    // the file and the provider's own text.
    try {
        dm->open(true);
    } catch (const Failure &) {
        // dm is declared outside the try, so it is still there to word the message; the text of
        // the caught Failure is dropped for it.
        throw Failure(dm->notConnectedText());
    }
    if (data::searchPatients(*dm, fields) == data::SearchOutcome::NotConnected)
        throw Failure(dm->notConnectedText());
    return dm;
}

std::unique_ptr<data::PatientDatabase> openPatient(const BackupSet &set, int id)
{
    auto dm = openSearch(set, {});
    if (!dm->query().locate(u"id", id))
        throw Failure(u"没有 id 为 %1 的病人。"_s.arg(id));
    return dm;
}

bool tellDamage(const BatchContext &context, const data::Query &query)
{
    const QStringList damage = query.damage();
    for (const QString &text : damage)
        context.err << u"warning: "_s << text << u'\n';
    // The stream buffers, so the warnings are pushed out before the command goes on or ends.
    context.err.flush();
    return !damage.isEmpty();
}

QString idText(const data::Query &query, int row)
{
    const int column = query.columnIndex(u"id");
    return column < 0 ? QString() : query.text(row, column);
}

int parseIdArgument(const QStringList &args, qsizetype &i)
{
    if (i + 1 >= args.size())
        throw UsageError{u"--id needs a number"_s};
    bool ok = false;
    // i moves before the conversion, so the message below can quote the text that failed.
    const int id = args.at(++i).toInt(&ok);
    if (!ok)
        throw UsageError{u"--id needs a number, not %1"_s.arg(args.at(i))};
    return id;
}

bool takeSearchOption(const QStringList &args, qsizetype &i, data::SearchFields &fields)
{
    const QString &arg = args.at(i);
    QString *target = arg == u"--name" ? &fields.name
        : arg == u"--doctor"           ? &fields.doctor
        : arg == u"--csid"             ? &fields.csid
                                       : nullptr;
    if (!target)
        return false;
    // Whatever follows is the value, even another option: --name --doctor searches for the name
    // "--doctor". arg still refers to the option after ++i, so the message names the right one.
    if (++i >= args.size())
        throw UsageError{u"%1 needs a value"_s.arg(arg)};
    *target = args.at(i); // as typed: not trimmed, case kept
    return true;
}

} // namespace zedirezov::batch
