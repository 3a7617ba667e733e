// zedirezov-batch: the viewer's core from the command line, for scripts. The
// commands live in the batch library; main sets up Qt and catches what they throw.

#include "batch/batchcommand.h"
#include "batch/batchoutput.h"
#include "batch/batchrunner.h"

#include "common/failure.h"
#include "common/temporarypaths.h"
#include "dicom/dcmtksetup.h"
#include "media/stilldecoder.h"
#include "report/render/preparedreport.h"

#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <exception>
#include <new>

using namespace zedirezov;
using namespace zedirezov::batch;

namespace {

int fail(QTextStream &err, const QString &text)
{
    writeError(err, text);
    return ExitFailure;
}

QtMessageHandler qtHandler = nullptr;

// Qt warns of an unset XDG_RUNTIME_DIR while its platform starts, though the
// tool keeps nothing there: a script's standard error is no place for it.
void filterMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set"))
        return;
    if (qtHandler)
        qtHandler(type, context, message);
}

} // namespace

int main(int argc, char *argv[])
{
    // Before any thread starts, so that SIGINT, SIGTERM and SIGHUP come to the one
    // that removes the run's temporaries and then ends the process by them.
    temporarypaths::removeOnSignals();
    // DCMTK's process-wide set-up, before the export threads start too.
    dicom::initialise();
    // The report's fonts and pictures need Qt Gui, though no window is shown:
    // a script on a machine without a display must run all the same.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qtHandler = qInstallMessageHandler(filterMessage);
    QGuiApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // No exception leaves main: each becomes a message and exit status 1, as the
    // viewer's guarded() turns it into the error box.
    try {
        report::installFontSubstitutions();
        media::limitImageAllocation();
        return runBatch(QCoreApplication::arguments().mid(1), out, err);
    } catch (const Failure &failure) {
        return fail(err, failure.text());
    } catch (const std::bad_alloc &) {
        return fail(err, QStringLiteral("内存不足"));
    } catch (const std::exception &e) {
        return fail(err, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return fail(err, QStringLiteral("未知错误"));
    }
}
