#include "app/core/fontconfigsetup.h"

#include <QFontMetrics>

#include <fontconfig/fontconfig.h>

namespace zedirezov::app {

// Of the 10 ms by which the window's first paint followed a bare window's, which
// lays out no text before its first paint, fontconfig's set-up took 3 ms; QApplication's
// own (the display, the platform plugin) takes some 14 ms and needs no font. With the
// lookup below the first paint came 2 ms sooner (39.4 ms to 37.3, medians of 21 runs).
FontconfigSetUp::FontconfigSetUp() : m_thread([] { FcInit(); }) {}

FontconfigSetUp::~FontconfigSetUp()
{
    wait();
}

// The first control that lays out text waits at Qt's font database for the lookup
// made here (while the main thread waits for the accessibility bus); Qt keeps the
// list of fallback faces that fontconfig sorted for it, 1 ms, for every thread.
void FontconfigSetUp::lookUp(const QFont &face)
{
    wait();
    m_thread = std::thread([face] {
        const QFontMetrics metrics(face);
        metrics.ascent();
        metrics.horizontalAdvance(QStringLiteral("图"));
    });
}

void FontconfigSetUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace zedirezov::app
