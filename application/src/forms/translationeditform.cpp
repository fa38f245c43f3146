/*
 * Holds a single text editor, connected to the letter's form and then loaded with the stored
 * translation lines joined by line breaks.
 */
#include "forms/translationeditform.h"

#include "edition/editorcontext.h"
#include "editors/textedit.h"
#include "forms/editform.h"
#include "frontend.h"
#include "values_v1_0.h"

#include <QVBoxLayout>

using spec::v1_0::anon_value::value_TextMultiline;

TranslationEditForm::TranslationEditForm(EditorContext *context, const QByteArray &key, EditForm *editForm)
    : QWidget(editForm)
{
    auto *layout = new QVBoxLayout(this);
    auto *editor = new TextEdit(context, key, this);
    connect(editor, &TextEdit::edited, editForm, &EditForm::markUnsaved);
    layout->addWidget(editor);
    SyncFrontend *frontend = context->frontend;
    // `true` creates a missing translation, whose lines then join to an empty text.
    if (auto *value = frontend->typedValue<value_TextMultiline>(key, true))
        editor->loadText(value->text.join(QLatin1Char('\n')));
}
