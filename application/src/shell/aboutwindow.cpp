/*
 * Builds a small window of its own with a rich-text browser above a Close button. The button and
 * Escape both end in the window's close slot, and the parent deletes the window.
 */
#include "shell/aboutwindow.h"

#include "shell/closeonescape.h"

#include <QIcon>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

QWidget *showAboutWindow(QWidget *parent)
{
    // The window flags make it a top-level window although it has a parent.
    auto *window = new QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    window->resize(600, 300);
    window->setWindowTitle(QStringLiteral("About Quodex"));
    window->setWindowIcon(QIcon(QStringLiteral(":/images/logo_icon.svg")));

    auto *layout = new QVBoxLayout(window);
    auto *browser = new QTextBrowser(window);
    browser->setMinimumSize(700, 200);
    browser->setOpenExternalLinks(true);
    auto *close = new QPushButton(QStringLiteral("Close"), window);
    close->setAutoDefault(true);
    QObject::connect(close, SIGNAL(clicked()), window, SLOT(close()));
    layout->addWidget(browser);
    layout->addWidget(close);
    // Tab reaches the button before the browser, although the browser was created first.
    QWidget::setTabOrder(close, browser);
    closeOnEscape(window);

    // QT_VERSION_STR is the Qt version compiled against, which can differ from the library loaded
    // at run time.
    browser->setHtml(QStringLiteral("<p align=\"center\"><img src=\"qrc:/images/logo.png\"/></p>"
                                    "<p style=\"text-align: center; font-weight: bold;\">"
                                    "Version 0.9.9<br/>Compiled with Qt %1<br/>Customized for Varimund-project</p>")
                         .arg(QStringLiteral(QT_VERSION_STR)));
    window->show();
    return window;
}
