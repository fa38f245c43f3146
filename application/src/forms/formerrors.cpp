/*
 * Logs a form's error message and shows it, with its prefix, in the main window's status bar.
 */
#include "formerrors.h"

#include "editorcontext.h"
#include "mainwindow.h"

#include <QDebug>

void showFormError(EditorContext *context, const QString &prefix, const QString &message)
{
    if (context && context->mainWindow)
        context->mainWindow->showStatus(prefix + message, formErrorMilliseconds);
}

void reportFormError(EditorContext *context, const QString &prefix, const QString &message)
{
    // Logged first and without the context, so the message is kept even when there is no window to
    // show it.
    qInfo() << "exception:" << message;
    showFormError(context, prefix, message);
}
