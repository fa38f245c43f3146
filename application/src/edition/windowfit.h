// How big a window may open and where: never beyond the available area of
// its screen (the screen less the desktop's panels), and wide enough for a
// title bar to show its title whole. Until a window is shown it has no frame;
// the window manager frames it as it framed its parent's window, so that
// frame is what these functions leave room for.
#pragma once

#include <QSize>

class QRect;
class QString;
class QWidget;

// Returns the available area of the screen `window` opens on: that of its
// parent's window, else the screen it is on.
QRect availableArea(const QWidget *window);

// Returns `wanted` bounded so that `window`, framed, fits the available area.
QSize boundedToScreen(const QWidget *window, const QSize &wanted);

// Moves the top-level `window` the least distance that puts it, framed,
// wholly inside the available area (to its top left corner when it is
// larger than the area).
void keepInsideScreen(QWidget *window);

// Returns the width at which a title bar shows `title` of `window` whole:
// the title in the bold face most window managers draw it in, beside the
// window's icon and its three buttons.
int titleBarWidth(const QWidget *window, const QString &title);
