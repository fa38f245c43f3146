// The editor's entry point: one main window, Qt's event loop, no options of
// its own (Qt's standard options apply).
#include "edition/presetpreload.h"
#include "platform/consoleattach.h"
#include "shell/mainwindow.h"

#include <QApplication>

#ifdef QT_STATIC
#include <QtPlugin>
Q_IMPORT_PLUGIN(QSvgIconPlugin)
#endif

int main(int argc, char **argv)
{
    attachParentConsole();
    PresetPreload::start();
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    MainWindow window;
    window.show();
    return app.exec();
}
