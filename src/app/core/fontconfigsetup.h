#pragma once

#include <QFont>

#include <thread>

namespace zedirezov::app {

/// The font lookups of the window's first paint, made on a thread of their own where
/// the main thread waits for something else: fontconfig's set-up (its configuration
/// and the caches of the installed fonts) beside QApplication's connection to the
/// display, then the window's face beside the first controls. Joined by wait(), or at
/// the latest by the destructor.
class FontconfigSetUp
{
public:
    /// Starts fontconfig's set-up; made before QApplication.
    FontconfigSetUp();
    ~FontconfigSetUp();

    FontconfigSetUp(const FontconfigSetUp &) = delete;
    FontconfigSetUp &operator=(const FontconfigSetUp &) = delete;

    /// Once the set-up is done, looks `face` up for Latin and Chinese text on the
    /// thread. Needs the application object and the font substitutions in place.
    void lookUp(const QFont &face);
    /// Returns once the thread is done; call before the font substitutions change.
    void wait();

private:
    std::thread m_thread;
};

} // namespace zedirezov::app
