// closeOnEscape: lets Escape close a tool window (the converter, the about
// window) as it closes a dialog, so that a user who opened one by mistake
// leaves it the way every other window of the program is left.
#pragma once

class QWidget;

// Makes Escape, pressed anywhere in `window`, close it.
void closeOnEscape(QWidget *window);
