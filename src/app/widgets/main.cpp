/*
 * Starts the viewer and runs its event loop.
 */
#include "app/core/fontconfigsetup.h"
#include "app/widgets/application.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    zedirezov::app::FontconfigSetUp fonts; // beside QApplication's own set-up
    QApplication app(argc, argv);
    // Drops the program name; `fonts`, declared earlier, outlives `viewer`, which keeps its
    // pointer.
    zedirezov::app::Application viewer(QApplication::arguments().mid(1), &fonts);
    viewer.start();
    return app.exec();
}
