/*
 * Fills the page with the property rows built from the metadata key, parented to this page while
 * their edits go to the letter's form.
 */
#include "forms/metadataeditform.h"

#include "edition/editorcontext.h"
#include "forms/editform.h"
#include "forms/propertyrowsarea.h"
#include "frontend.h"

#include <QScrollArea>
#include <QVBoxLayout>

MetadataEditForm::MetadataEditForm(EditorContext *context, const QByteArray &key, EditForm *editForm)
    : QWidget(editForm)
{
    auto *layout = new QVBoxLayout(this);
    SyncFrontend *frontend = context->frontend;
    layout->addWidget(buildPropertyRowsArea(context, editForm, KeyEditor(frontend->metaSpec, key), this));
}
