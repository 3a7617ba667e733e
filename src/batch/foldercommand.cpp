#include "batch/batchcommand.h"
#include "batch/batchoutput.h"

#include "media/imagefolder.h"

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::batch {

namespace {

// The patient folder that a stored image path resolves to; no dialog: a
// missing images root is an error.
int runFolder(const BatchContext &context, const QStringList &args)
{
    if (args.size() != 2 || args.at(0) != u"--imagepath")
        throw UsageError{u"folder needs --imagepath TEXT"_s};
    writeLine(context.out, media::resolveImageFolderWithoutDialog(args.at(1), context.backupSet));
    return ExitOk;
}

} // namespace

BatchCommand folderCommand()
{
    return {u"folder"_s, u"--imagepath TEXT"_s, runFolder};
}

} // namespace zedirezov::batch
