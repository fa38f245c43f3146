#include "edition/formerrors.h"

#include "edition/editionhost.h"
#include "edition/editorcontext.h"
#include "edition/exceptionguard.h"

void showReport(EditorContext *context, const QString &text)
{
    if (context && context->host)
        context->host->showStatus(text, reportMilliseconds);
}

void withdrawReport(EditorContext *context, const QString &text)
{
    if (context && context->host)
        context->host->withdrawStatus(text);
}

void reportFormError(EditorContext *context, const char *function, const QString &prefix, const QString &message)
{
    logException(function, message);
    showReport(context, prefix + message);
}

bool runReportingFormError(EditorContext *context, const char *function, const QString &prefix,
                           const std::function<void()> &action)
{
    return runReportingExceptions(action, [&](const QString &message) {
        reportFormError(context, function, prefix, message);
    });
}
