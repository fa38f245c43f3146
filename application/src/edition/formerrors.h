// How the tree, the forms and their editors report in the status bar: a
// notice or a failure of the store shows there for as long as every other
// such report. A failure of a form or an editor also goes to the message
// log, from which a scholar would never learn of it alone.
#pragma once

#include <QString>

#include <functional>

struct EditorContext;

// How long a report stays in the status bar.
constexpr int reportMilliseconds = 4000;
// A report that stays until the next message: a failed save, which only the
// red save icon would tell of once the report was gone.
constexpr int reportStaysShown = 0;

// Shows `text` in the host's status bar (when the context has a host) for
// `milliseconds`.
void showReport(EditorContext *context, const QString &text, int milliseconds = reportMilliseconds);
// Takes back the report `text` iff the status bar still shows it.
void withdrawReport(EditorContext *context, const QString &text);
// Logs `message` at info level as "exception:" and the quoted message in
// the context of `function` (the caller's Q_FUNC_INFO), then shows `prefix`
// and `message` as showReport does.
void reportFormError(EditorContext *context, const char *function, const QString &prefix, const QString &message,
                     int milliseconds = reportMilliseconds);
// Runs `action`; an Exception it raises is reported as reportFormError
// does. Returns true iff it raised none.
bool runReportingFormError(EditorContext *context, const char *function, const QString &prefix,
                           const std::function<void()> &action);
