// The one way the application's entry points (slots, tree building, dialogs)
// meet a failure of the data library: the action runs, and the message of
// an Exception it raises goes to where that entry point reports, a status
// bar, a message box or the message log. Nothing but Exception is caught.
#pragma once

#include <QString>

#include <functional>

// Runs `action`. Returns true iff it raised no Exception; the message of one
// it raised is handed to `report` instead.
bool runReportingExceptions(const std::function<void()> &action,
                            const std::function<void(const QString &message)> &report);

// Writes "exception:" and `message`, quoted as Qt's debug stream quotes a
// QString, through the message log at info level in the context of
// `function` (the caller's Q_FUNC_INFO), so that the log names the function
// in builds without Qt's message log context too.
void logException(const char *function, const QString &message);
