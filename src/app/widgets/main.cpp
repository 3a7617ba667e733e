/*
 * Builds the viewer and runs Qt's event loop until the program ends.
 */
#include "app/widgets/application.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Declared after app, so its windows are destroyed before it.
    zedirezov::app::Application viewer(QApplication::arguments().mid(1));
    viewer.start();
    return app.exec();
}
