// zedirezov-batch: the viewer's core from the command line, for scripts.

#include "batch/batchcommand.h"
#include "batch/batchoutput.h"

#include "common/failure.h"
#include "report/render/preparedreport.h"

#include <QGuiApplication>
#include <QDir>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace zedirezov;
using namespace zedirezov::batch;

namespace zedirezov::batch {

QList<BatchCommand> batchCommands()
{
    return {listCommand(), detailsCommand(), folderCommand(), exportCommand()};
}

} // namespace zedirezov::batch

namespace {

int usage(const QString &problem)
{
    QString text;
    if (!problem.isEmpty())
        text += u"zedirezov-batch: "_s + problem + u"\n"_s;
    text += u"usage:\n"_s;
    for (const BatchCommand &command : batchCommands())
        text += u"  zedirezov-batch [--backup-set FOLDER] %1 %2\n"_s.arg(command.name, command.usage);
    text += u"FOLDER is the backup set's folder (default: the current folder).\n"_s;
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    return ExitUsage;
}

} // namespace

int main(int argc, char *argv[])
{
    // The report's fonts and pictures need Qt Gui, though no window is shown:
    // a script on a machine without a display must run all the same.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    report::installFontSubstitutions();
    QStringList args = QCoreApplication::arguments().mid(1);

    BatchContext context{BackupSet(QDir::currentPath())};
    while (!args.isEmpty() && args.first().startsWith(u"--")) {
        const QString option = args.takeFirst();
        if (option != u"--backup-set")
            return usage(u"unknown option %1"_s.arg(option));
        if (args.isEmpty() || args.first().isEmpty())
            return usage(u"--backup-set needs a folder"_s);
        context.backupSet = BackupSet(QDir(args.takeFirst()).absolutePath());
    }
    if (args.isEmpty())
        return usage(QString());
    const QString name = args.takeFirst();
    for (const BatchCommand &command : batchCommands()) {
        if (command.name != name)
            continue;
        try {
            return command.run(context, args);
        } catch (const UsageError &error) {
            return usage(error.text);
        } catch (const Failure &failure) {
            writeError(failure.text());
            return ExitFailure;
        }
    }
    return usage(u"unknown command %1"_s.arg(name));
}
