/*
 * Edits multi-line text and writes it through as it changes: textChanged runs finished, which
 * calls store, and edited follows only if storeTrimmedLines returns true. Text loaded by code
 * takes the path through showText, which keeps that chain from starting. Key presses go to the
 * shared name completer first and to the text only if it does not take them.
 */
#include "editors/textedit.h"

#include "edition/editorcontext.h"
#include "edition/formerrors.h"
#include "editors/carriagereturns.h"
#include "editors/documenttext.h"
#include "editors/enlargedialog.h"
#include "editors/longwordwrap.h"
#include "editors/namecompletion.h"
#include "editors/trimlines.h"
#include "frontend.h"

#include <QCompleter>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QWheelEvent>

TextEdit::TextEdit(EditorContext *context, const QByteArray &key, QWidget *parent)
    : QPlainTextEdit(parent), context(context), key(key)
{
    setUp();
    // Unlike the textEdited signal of a line editor, textChanged also fires when code sets the
    // text, so stored text has to be shown through loadText.
    connect(this, SIGNAL(textChanged()), this, SLOT(finished()));
}

TextEdit::TextEdit(EditorContext *context, QWidget *parent)
    : QPlainTextEdit(parent), context(context)
{
    setUp();
}

void TextEdit::setUp()
{
    setStyleSheet(QStringLiteral("TextEdit{ border: 2px solid black;}"));
    wrapLongWords(this);
    if (context->completer)
        connect(context->completer, SIGNAL(activated(QString)), this, SLOT(insertCompletion(QString)));
}

QStringList TextEdit::lines() const
{
    return documentLines(document());
}

void TextEdit::loadText(const QString &text)
{
    showText(showCarriageReturns(text));
}

void TextEdit::showText(const QString &shown)
{
    // Silences the editor but not its document, whose contentsChange must still reach the wrapping
    // handler.
    const QSignalBlocker blocker(this);
    setWrappedText(this, shown);
}

void TextEdit::finished()
{
    runReportingFormError(context, Q_FUNC_INFO, QStringLiteral("Error editing: "), [this] { store(); });
}

void TextEdit::store()
{
    // An editor without a key can still get here from enlarge; its text then changes on screen
    // only.
    if (key.isEmpty())
        return;
    if (storeTrimmedLines(context->frontend, key, lines()))
        emit edited();
}

void TextEdit::enlarge()
{
    runReportingFormError(context, Q_FUNC_INFO, QStringLiteral("Error editing: "), [this] {
        EnlargeDialog dialog(EnlargeDialog::titleFor(context->frontend->metaSpec, key), documentText(document()),
                             this);
        if (dialog.exec() != QDialog::Accepted || !dialog.isChanged())
            return;
        // Carriage returns are still symbols in the dialog's text, so it is shown without
        // conversion. Since showText triggers no write, store has to follow.
        showText(dialog.text());
        store();
    });
}

void TextEdit::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QPlainTextEdit::wheelEvent(event);
        return;
    }
    // A horizontal wheel turns only x; like the delta() of old, the larger
    // component decides the direction.
    const QPoint angle = event->angleDelta();
    // An angle of (-120, 0) gives -120 and zooms out; equal magnitudes take y.
    const int delta = qAbs(angle.x()) > qAbs(angle.y()) ? angle.x() : angle.y();
    if (delta >= 0)
        zoomIn(2);
    else
        zoomOut(2);
    event->accept();
}

void TextEdit::focusInEvent(QFocusEvent *event)
{
    NameCompletion::attach(context->completer, this);
    QPlainTextEdit::focusInEvent(event);
}

void TextEdit::keyPressEvent(QKeyEvent *event)
{
    // The position counts from the start of the cursor's block, so a prefix never reaches into the
    // previous paragraph. takeKey calls this only for a completion request, not for ordinary
    // typing.
    const auto prefix = [this] {
        const QTextCursor cursor = textCursor();
        return NameCompletion::prefixBefore(cursor.block().text(), cursor.positionInBlock());
    };
    if (NameCompletion::takeKey(context->completer, this, event, prefix, cursorRect()))
        return;
    QPlainTextEdit::keyPressEvent(event);
    NameCompletion::hidePopup(context->completer);
}

void TextEdit::insertCompletion(const QString &completion)
{
    if (context->completer->widget() != this)
        return;
    // The prefix ends at the cursor, so the rest of the name goes there, as
    // in the line editor.
    QTextCursor cursor = textCursor();
    // insertText would replace a selection, so it is dropped first. The cursor is a copy and has
    // to be set back to move the visible one. With the prefix "Jo", choosing "Johann" inserts
    // "hann".
    cursor.clearSelection();
    cursor.insertText(NameCompletion::tail(context->completer, completion));
    setTextCursor(cursor);
}
