// A clip as the workstation records it (640x480 Motion-JPEG 4:2:2 at 25 frames a second for
// 20 s) transcoded to the H.264 MP4 of a disc's web pages, pinned to one core, against its own
// playing time: how many times real time (the median of three runs).

#include "benchresult.h"
#include "../tests/media/cliptestfiles.h"

#include "media/cliptranscoder.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <sched.h>
#include <sys/resource.h>

using namespace zedirezov;

int main()
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);

    QTemporaryDir dir;
    const QString avi = dir.filePath(QStringLiteral("clip.avi"));
    const testing::ClipRecipe recipe; // 640x480, 25/s, 500 frames
    if (const QString why = testing::writeSpeckleClip(avi, recipe); !why.isEmpty()) {
        std::fprintf(stderr, "bench_transcode: %s\n", qPrintable(why));
        return 1;
    }
    const double playing = double(recipe.frames) * recipe.scale / recipe.rate;
    const QString mp4 = dir.filePath(QStringLiteral("clip.mp4"));
    QList<double> ratios;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        if (const QString why = media::transcodeClipToMp4(avi, mp4); !why.isEmpty()) {
            std::fprintf(stderr, "bench_transcode: %s\n", qPrintable(why));
            return 1;
        }
        ratios.append(playing / (timer.nsecsElapsed() / 1e9));
    }
    std::sort(ratios.begin(), ratios.end());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    bench::printResult("disc.transcode_speed_vs_realtime", ratios[1], ">=", 5, "x");
    bench::printResult("disc.transcode_mp4_mb", QFileInfo(mp4).size() / 1e6, "MB");
    bench::printResult("disc.transcode_avi_mb", QFileInfo(avi).size() / 1e6, "MB");
    bench::printResult("disc.transcode_peak_rss_mb", usage.ru_maxrss / 1024.0, "MB");
    return 0;
}
