// The About window: a plain dialog-style widget built in code, a child of
// the main window that closing only hides.
#pragma once

class QWidget;

// Builds and shows a new About window with `parent` as parent; returns it.
QWidget *showAboutWindow(QWidget *parent);
