// Start-up of the viewer on the demo backup set up to its first painted
// window, against a bare Qt window with one label, both as fresh processes.
//
//   bench_startup [DEMO_FOLDER]      (default: the build's demo folder)
//
// Each child process writes "painted" when its window has been painted once;
// the parent times from starting the process to that line.
#include "benchresult.h"
#include "app/core/fontconfigsetup.h"
#include "app/widgets/application.h"
#include "app/widgets/mainform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Watches one window for its first paint event, reports it to the parent process on stdout and
// ends the child.
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            std::puts("painted");
            // Stdout is a pipe here and so is buffered. Without the flush the line would leave
            // only at exit, and the parent would time the shutdown as well.
            std::fflush(stdout);
            // Queued, so that the current paint event is finished first and the quit is handled by
            // the running event loop.
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool m_done = false;
};

int child(int argc, char *argv[], bool viewer, const QString &folder)
{
    // As the viewer's main() does: fontconfig's set-up beside QApplication's.
    std::optional<zedirezov::app::FontconfigSetUp> fonts;
    if (viewer)
        fonts.emplace();
    QApplication app(argc, argv);
    FirstPaint watcher;
    std::unique_ptr<QLabel> label;
    std::unique_ptr<zedirezov::app::Application> application;
    if (viewer) {
        application = std::make_unique<zedirezov::app::Application>(QStringList{folder}, fonts ? &*fonts : nullptr);
        application->start();
        application->mainForm()->installEventFilter(&watcher);
    } else {
        label = std::make_unique<QLabel>(u"离线浏览"_s);
        label->resize(871, 546);
        label->installEventFilter(&watcher);
        label->show();
    }
    return app.exec();
}

double timeChild(const QString &program, const QStringList &args)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    // Each wait lasts up to 10 seconds and also ends when the child exits. Output without the word
    // is read and dropped, and the waiting goes on.
    while (process.waitForReadyRead(10000)) {
        if (process.readAll().contains("painted"))
            break;
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    // The time is already taken, so the child's shutdown isn't counted. Waiting for it keeps the
    // next child from competing with this one.
    process.waitForFinished(10000);
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 2 && argv[1] == std::string("--child-viewer"))
        return child(argc, argv, true, QString::fromLocal8Bit(argv[2]));
    if (argc >= 2 && argv[1] == std::string("--child-baseline"))
        return child(argc, argv, false, {});

    QCoreApplication app(argc, argv);
    const QString demo = argc >= 2 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(ZEDIREZOV_DEMO_DIR);
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> viewer, baseline;
    timeChild(self, {u"--child-viewer"_s, demo}); // warm the file cache and fontconfig
    // Sixteen of each, interleaved: on a machine shared with builds the median of
    // seven moved the ratio by 0.1 from run to run. In the order bare, viewer, viewer,
    // bare, so that each follows each as often: a window started right after a viewer
    // takes some 4 ms longer to create its application, which a strict alternation would
    // charge to the bare window alone.
    constexpr int kRuns = 16;
    for (int i = 0; i < kRuns; ++i) {
        if (i % 2 == 0)
            baseline.push_back(timeChild(self, {u"--child-baseline"_s}));
        viewer.push_back(timeChild(self, {u"--child-viewer"_s, demo}));
        if (i % 2 == 1)
            baseline.push_back(timeChild(self, {u"--child-baseline"_s}));
    }
    const double v = median(viewer), b = median(baseline);
    std::printf("platform %s\n",
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? "default" : qgetenv("QT_QPA_PLATFORM").constData());
    std::printf("bare window, first paint:   %7.1f ms (median of %d)\n", b, kRuns);
    std::printf("viewer on the demo set:     %7.1f ms (median of %d)\n", v, kRuns);
    std::printf("ratio viewer / bare window: %7.2f\n", v / b);
    zedirezov::bench::printResult("startup.viewer_vs_bare_window", v / b, "<=", 1.3, "ratio");
    zedirezov::bench::printResult("startup.viewer_first_paint", v, "<", 500, "ms");
    return 0;
}
