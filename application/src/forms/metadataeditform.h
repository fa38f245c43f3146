// MetadataEditForm: the letter form's "Metadata" page: one row per metadata
// property of the letter in the form's language, built like the rows of an
// object form. The page keeps nothing: its editors' edits mark the letter's
// EditForm unsaved.
#pragma once

#include <QByteArray>
#include <QWidget>

struct EditorContext;
class EditForm;

class MetadataEditForm : public QWidget
{
    Q_OBJECT

public:
    // `key` is the letter's text-metadata key with its id and language and
    // no property. Throws FrontendException "invalid value type requested"
    // when a stored value does not fit its row.
    MetadataEditForm(EditorContext *context, const QByteArray &key, EditForm *editForm);
};
