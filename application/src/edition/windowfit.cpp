#include "edition/windowfit.h"

#include <QFontMetrics>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QWidget>

namespace {

const QWidget *parentWindow(const QWidget *window)
{
    return window->parentWidget() ? window->parentWidget()->window() : nullptr;
}

// The size the window manager's frame adds to a window.
QSize frameExtent(const QWidget *window)
{
    const QWidget *framed = window->isVisible() ? window : parentWindow(window);
    if (!framed)
        return QSize(0, 0);
    return framed->frameGeometry().size() - framed->geometry().size();
}

} // namespace

QRect availableArea(const QWidget *window)
{
    const QWidget *parent = parentWindow(window);
    return (parent ? parent : window)->screen()->availableGeometry();
}

QSize boundedToScreen(const QWidget *window, const QSize &wanted)
{
    return wanted.boundedTo(availableArea(window).size() - frameExtent(window));
}

void keepInsideScreen(QWidget *window)
{
    const QRect area = availableArea(window);
    QRect framed(window->pos(), window->size() + frameExtent(window));
    if (framed.right() > area.right())
        framed.moveRight(area.right());
    if (framed.bottom() > area.bottom())
        framed.moveBottom(area.bottom());
    if (framed.left() < area.left())
        framed.moveLeft(area.left());
    if (framed.top() < area.top())
        framed.moveTop(area.top());
    if (framed.topLeft() != window->pos())
        window->move(framed.topLeft());
}

int titleBarWidth(const QWidget *window, const QString &title)
{
    QFont bold = window->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // The icon and the three buttons: squares of the title bar's height,
    // with the margins between them and the title.
    const int square = metrics.height() + 10;
    return metrics.horizontalAdvance(title) + 5 * square;
}
