// TranslationEditForm: the letter form's "Translation" page: one multi-line
// editor of the letter's translation in the form's language. Building the
// page creates that translation, empty, when the store has none. The page
// keeps nothing: its editor's edits mark the letter's EditForm unsaved.
#pragma once

#include <QByteArray>
#include <QWidget>

struct EditorContext;
class EditForm;

class TranslationEditForm : public QWidget
{
    Q_OBJECT

public:
    // `key` is the letter's text-translation key in the form's language.
    // Throws FrontendException "invalid value type requested" when the value
    // under it is no multi-line text.
    TranslationEditForm(EditorContext *context, const QByteArray &key, EditForm *editForm);
};
