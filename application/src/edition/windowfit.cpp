#include "edition/windowfit.h"

#include <QFontMetrics>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <QWindow>

namespace {

const QWidget *parentWindow(const QWidget *window)
{
    return window->parentWidget() ? window->parentWidget()->window() : nullptr;
}

QSize frameOf(const QWidget *window)
{
    return window->frameGeometry().size() - window->geometry().size();
}

// The size the window manager's frame adds to a window: as it shows, or as
// its parent's window shows, or as its platform window expects.
QSize frameExtent(const QWidget *window)
{
    if (window->isVisible())
        return frameOf(window);
    const QWidget *parent = parentWindow(window);
    QSize extent = parent && parent->isVisible() ? frameOf(parent) : QSize(0, 0);
    if (const QWindow *handle = window->windowHandle()) {
        const QMargins margins = handle->frameMargins();
        extent = extent.expandedTo(QSize(margins.left() + margins.right(), margins.top() + margins.bottom()));
    }
    return extent;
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
