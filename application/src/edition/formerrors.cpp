#include "edition/formerrors.h"

#include "edition/editorcontext.h"
#include "shell/mainwindow.h"

#include "edition/exceptionguard.h"

void showFormError(EditorContext *context, const QString &prefix, const QString &message)
{
    if (context && context->mainWindow)
        context->mainWindow->showStatus(prefix + message, formErrorMilliseconds);
}

void reportFormError(EditorContext *context, const char *function, const QString &prefix, const QString &message)
{
    logException(function, message);
    showFormError(context, prefix, message);
}
