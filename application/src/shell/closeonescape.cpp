/*
 * Gives a window an Escape shortcut that it owns and that calls its close slot.
 */
#include "shell/closeonescape.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

void closeOnEscape(QWidget *window)
{
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    // The shortcut acts only while the focus is in the window or one of its children.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, SIGNAL(activated()), window, SLOT(close()));
}
