#include "editors/lineedit.h"

#include "edition/editorcontext.h"
#include "edition/formerrors.h"
#include "editors/carriagereturns.h"
#include "editors/enlargedialog.h"
#include "editors/namecompletion.h"
#include "frontend.h"
#include "values_v1_0.h"

#include <QCompleter>
#include <QKeyEvent>

#include <limits>

using spec::v1_0::anon_value::value_TextLine;

LineEdit::LineEdit(EditorContext *context, const QByteArray &key, QWidget *parent)
    : QLineEdit(parent), context(context), key(key)
{
    setUp();
    connect(this, SIGNAL(textEdited(const QString &)), this, SLOT(userEdited()));
}

LineEdit::LineEdit(EditorContext *context, QWidget *parent)
    : QLineEdit(parent), context(context)
{
    setUp();
}

void LineEdit::setUp()
{
    // QLineEdit cuts its text at 32,767 characters by default, and the cut
    // text would be stored at the next edit.
    setMaxLength(std::numeric_limits<int>::max());
    if (context->completer)
        connect(context->completer, SIGNAL(activated(QString)), this, SLOT(insertCompletion(QString)));
}

void LineEdit::loadText(const QString &text)
{
    setText(showCarriageReturns(text));
}

void LineEdit::userEdited()
{
    runReportingFormError(context, Q_FUNC_INFO, QStringLiteral("Error editing: "), [this] { store(); });
}

void LineEdit::store()
{
    if (key.isEmpty())
        return;
    SyncFrontend *frontend = context->frontend;
    auto *value = frontend->typedValue<value_TextLine>(key, true);
    if (!value)
        return;
    // Simplified while a carriage return is still its symbol, which is no
    // white space.
    value->text = restoreCarriageReturns(text().simplified());
    emit edited();
}

void LineEdit::enlarge()
{
    runReportingFormError(context, Q_FUNC_INFO, QStringLiteral("Error editing: "), [this] {
        EnlargeDialog dialog(EnlargeDialog::titleFor(context->frontend->metaSpec, key), text(), this);
        if (dialog.exec() != QDialog::Accepted || !dialog.isChanged())
            return;
        QString lines = dialog.text();
        lines.replace(QLatin1Char('\n'), QLatin1Char(' '));
        setText(lines.simplified());
        store();
    });
}

void LineEdit::focusInEvent(QFocusEvent *event)
{
    NameCompletion::attach(context->completer, this);
    QLineEdit::focusInEvent(event);
}

void LineEdit::keyPressEvent(QKeyEvent *event)
{
    const auto prefix = [this] { return NameCompletion::prefixBefore(text(), cursorPosition()); };
    if (NameCompletion::takeKey(context->completer, this, event, prefix, cursorRect()))
        return;
    NameCompletion::hidePopup(context->completer);
    QLineEdit::keyPressEvent(event);
}

void LineEdit::insertCompletion(const QString &completion)
{
    if (context->completer->widget() != this)
        return;
    // The prefix ends at the cursor, so the rest of the name goes there; a
    // word after the cursor stays whole.
    deselect();
    insert(NameCompletion::tail(context->completer, completion));
}
