/*
 * Makes writeHtmlFile fail at once with an error naming the target, opening no file.
 */
#include "exportjob_p.h"
namespace zedirezov::report {
static WriteOutcome notYet(ExportJob &job, QString *error) { *error = OutputFiles::writeError(job.target, QStringLiteral("not yet")); return WriteOutcome::Failed; }
WriteOutcome writeHtmlFile(ExportJob &job, QString *error) { return notYet(job, error); }
}
