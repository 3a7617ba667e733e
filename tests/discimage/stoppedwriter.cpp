// The batch tool's way of writing a disc's clips and image, as a program that a test stops by a
// signal while it writes:
//   stoppedwriter clip AVI MP4
//   stoppedwriter iso FOLDER ISO
// It removes its temporary files on SIGINT, SIGTERM and SIGHUP as zedirezov-batch does.

#include "common/temporarypaths.h"
#include "discimage/isoimage.h"
#include "media/cliptranscoder.h"

#include <QCoreApplication>

#include <cstdio>

using namespace zedirezov;

int main(int argc, char *argv[])
{
    temporarypaths::removeOnSignals();
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4)
        return 2;
    const QString why = arguments[1] == QStringLiteral("clip")
        ? media::transcodeClipToMp4(arguments[2], arguments[3])
        : discimage::writeIsoImage(arguments[2], arguments[3], QStringLiteral("STOPPED"), {}, 25'000'000'000);
    std::fprintf(stderr, "%s\n", why.toUtf8().constData());
    return why.isEmpty() ? 0 : 1;
}
