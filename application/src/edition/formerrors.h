// How the forms and their editors report a failure of the store: the
// message goes to the message log and, because a scholar never reads that
// log, to the main window's status bar for as long as every other form
// message stays there.
#pragma once

#include <QString>

struct EditorContext;

// How long a form's error stays in the status bar.
constexpr int formErrorMilliseconds = 4000;

// Shows `prefix` and `message` in the main window's status bar (when the
// context has a main window).
void showFormError(EditorContext *context, const QString &prefix, const QString &message);
// Logs `message` at info level as "exception:" and the quoted message in
// the context of `function` (the caller's Q_FUNC_INFO), then shows it as
// showFormError does.
void reportFormError(EditorContext *context, const char *function, const QString &prefix, const QString &message);
