#include "batch/patientlookup.h"

#include "common/failure.h"
#include "data/connection/databasesettings.h"
#include "data/patientdatabase.h"
#include "data/patientsearch.h"

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::batch {

std::unique_ptr<data::PatientDatabase> openPatient(const BackupSet &set, int id)
{
    auto dm = std::make_unique<data::PatientDatabase>(data::ConnectionSettings{set.databaseFile(), data::databasePasswordSetting()});
    dm->open(true);
    if (data::searchPatients(*dm, {}) == data::SearchOutcome::NotConnected)
        throw Failure(u"%1文件不存在!"_s.arg(set.databaseFile()));
    if (!dm->query().locate(u"id", id))
        throw Failure(u"no patient with id %1"_s.arg(id));
    return dm;
}

int parseIdArgument(const QStringList &args, qsizetype &i)
{
    if (i + 1 >= args.size())
        throw UsageError{u"--id needs a number"_s};
    bool ok = false;
    const int id = args.at(++i).toInt(&ok);
    if (!ok)
        throw UsageError{u"--id needs a number, not %1"_s.arg(args.at(i))};
    return id;
}

} // namespace zedirezov::batch
