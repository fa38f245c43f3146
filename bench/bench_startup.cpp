// The program's start as a user meets it, for bench_load to time: what the
// editor's entry point does, on the offscreen platform unless another is
// asked for, with settings of its own in a temporary folder whose preset
// directory is the edition given; the process ends (without tearing the
// edition down) as soon as the main window has been drawn once.
//
// Usage: bench_startup DIRECTORY
#include "benchedition.h"

#include "edition/presetpreload.h"
#include "edition/usersettings.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace {

// Ends the process once the window it watches has been painted and Qt has
// finished that round of painting.
class FirstPaintWatcher : public QObject
{
public:
    FirstPaintWatcher(QWidget *window, QTemporaryDir &settings)
        : _window(window)
        , _settings(settings)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched == _window) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    _settings.remove();
                    std::fflush(stdout);
                    ::_exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget *_window;
    // Exiting skips its destructor.
    QTemporaryDir &_settings;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    bench::preferOffscreenPlatform();
    QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    UserSettings().setValue(UserSettings::presetDirectoryKey, QString::fromLocal8Bit(argv[1]));
    PresetPreload::start();

    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    MainWindow window;
    FirstPaintWatcher watcher(&window, settings);
    window.installEventFilter(&watcher);
    window.show();
    return app.exec();
}
