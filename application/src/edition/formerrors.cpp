/*
 * Sends failures to the message log and the status bar: runReportingFormError runs the action, and
 * the message of an Exception goes through reportFormError to showReport.
 */
#include "edition/formerrors.h"

#include "edition/editionhost.h"
#include "edition/editorcontext.h"
#include "edition/exceptionguard.h"

void showReport(EditorContext *context, const QString &text, int milliseconds)
{
    if (context && context->host)
        context->host->showStatus(text, milliseconds);
}

void withdrawReport(EditorContext *context, const QString &text)
{
    if (context && context->host)
        context->host->withdrawStatus(text);
}

void reportFormError(EditorContext *context, const char *function, const QString &prefix, const QString &message,
                     int milliseconds)
{
    // Logged without the prefix, and even when no host can show it.
    logException(function, message);
    showReport(context, prefix + message, milliseconds);
}

bool runReportingFormError(EditorContext *context, const char *function, const QString &prefix,
                           const std::function<void()> &action)
{
    // Capturing by reference works because the report runs, if at all, before this call returns.
    return runReportingExceptions(action, [&](const QString &message) {
        reportFormError(context, function, prefix, message);
    });
}
