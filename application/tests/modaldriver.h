// Test-side driver for modal dialogs, message boxes and menus: a timer polls
// for the active popup or modal widget and hands it to the next queued
// answer. A modal window nobody expected is recorded and closed, so that a
// test fails instead of waiting for a user. A window is answered once each
// time it is shown: a dialog that comes back takes the next answer.
//
// Also the watchdog: QUODEX_WIDGET_TEST_MAIN runs a test program under a
// thread that ends the process when the program outlives its time.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class ModalDriver : public QObject
{
    Q_OBJECT

public:
    using Answer = std::function<void(QWidget *modal)>;

    ModalDriver();

    // Answers the next modal or popup widget with `answer`.
    void expect(Answer answer);
    // An answer that clicks `button` of a message box.
    static Answer press(QMessageBox::StandardButton button);
    // An answer that triggers the action with `text` of a menu (none: close it).
    static Answer choose(const QString &text);

    // "<title>|<text>" of every message box answered, in order.
    QStringList messageBoxes;
    // The titles of modal windows that no answer was queued for.
    QStringList unexpected;
    // The texts and enabled states of every menu answered: "<text>:<0|1>".
    QStringList menuEntries;
    // True iff every queued answer was used.
    bool allAnswered() const { return answers.isEmpty(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void poll();

private:
    QList<Answer> answers;
    QPointer<QWidget> lastHandled;
    QTimer timer;
};

// Runs the Qt Test class `TestClass` with a QApplication, ending the
// process with a message after `seconds` seconds.
int runWidgetTest(QObject *test, int argc, char **argv, int seconds);

#define QUODEX_WIDGET_TEST_MAIN(TestClass)                                                                            \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        TestClass test;                                                                                                \
        return runWidgetTest(&test, argc, argv, 120);                                                                  \
    }
