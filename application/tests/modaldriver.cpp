/*
 * Answers modal windows from inside their own event loops: exec() blocks the test, but the timer
 * still fires there and poll() passes the window to the first queued answer. Answers must
 * therefore be queued before the call that opens the window. poll() and eventFilter() share
 * lastHandled, which keeps one showing from taking two answers. runWidgetTest() covers what the
 * driver cannot end, with a second thread that stops the process.
 */
#include "modaldriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

ModalDriver::ModalDriver()
{
    connect(&timer, &QTimer::timeout, this, &ModalDriver::poll);
    timer.start(10);
}

void ModalDriver::expect(Answer answer)
{
    answers.append(std::move(answer));
}

ModalDriver::Answer ModalDriver::press(QMessageBox::StandardButton button)
{
    return [button](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (box && box->button(button))
            box->button(button)->click();
        else
            modal->close();
    };
}

// When several entries carry the text, the last one is taken.
ModalDriver::Answer ModalDriver::choose(const QString &text)
{
    return [text](QWidget *modal) {
        auto *menu = qobject_cast<QMenu *>(modal);
        QAction *chosen = nullptr;
        if (menu) {
            for (QAction *action : menu->actions()) {
                // A separator has no text either, and cannot be chosen.
                if (action->text() == text && action->isEnabled() && !action->isSeparator())
                    chosen = action;
            }
        }
        if (chosen) {
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else
            modal->close();
    };
}

void ModalDriver::poll()
{
    // Popups are asked for first, so a menu open over a dialog is answered before the dialog.
    QWidget *modal = QApplication::activePopupWidget();
    if (!modal)
        modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal == lastHandled)
        return;
    // Set before the answer runs, because the answer usually hides the window and eventFilter()
    // must find it here to clear it. Set afterwards, the same dialog shown again would be skipped.
    lastHandled = modal;
    modal->installEventFilter(this);
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        messageBoxes << box->windowTitle() + QLatin1Char('|') + box->text();
    if (auto *menu = qobject_cast<QMenu *>(modal)) {
        for (QAction *action : menu->actions())
            menuEntries << action->text() + (action->isEnabled() ? QStringLiteral(":1") : QStringLiteral(":0"));
    }
    if (answers.isEmpty()) {
        unexpected << modal->windowTitle();
        modal->close();
        return;
    }
    answers.takeFirst()(modal);
}

bool ModalDriver::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide && watched == lastHandled)
        lastHandled = nullptr;
    return false;
}

namespace {

struct Watchdog
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};

} // namespace

int runWidgetTest(QObject *test, int argc, char **argv, int seconds)
{
    Watchdog watchdog;
    std::thread guard([&watchdog, seconds] {
        std::unique_lock<std::mutex> lock(watchdog.mutex);
        // The predicate covers spurious wake-ups and a test that finished before this thread began
        // to wait.
        if (!watchdog.done.wait_for(lock, std::chrono::seconds(seconds), [&] { return watchdog.finished; })) {
            std::fprintf(stderr, "watchdog: the test ran longer than %d s and is ended\n", seconds);
            std::fflush(stderr);
            // Ends the process without running destructors, which could block on the hanging main
            // thread.
            std::_Exit(3);
        }
    });
    int result;
    {
        // The application lives in this inner scope so that its teardown is under the time limit
        // too.
        QApplication app(argc, argv);
        app.setAttribute(Qt::AA_Use96Dpi, true);
        result = QTest::qExec(test, argc, argv);
    }
    {
        // The lock must be released before join(), since the guard needs the mutex to wake up and
        // return.
        std::lock_guard<std::mutex> lock(watchdog.mutex);
        watchdog.finished = true;
    }
    watchdog.done.notify_one();
    guard.join();
    return result;
}
