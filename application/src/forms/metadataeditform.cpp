#include "metadataeditform.h"

#include "dirfrontend_v1_0.h"
#include "editform.h"
#include "editorcontext.h"
#include "propertyrowsarea.h"

#include <QScrollArea>
#include <QVBoxLayout>

MetadataEditForm::MetadataEditForm(EditorContext *context, const QByteArray &key, EditForm *editForm)
    : QWidget(editForm)
{
    auto *layout = new QVBoxLayout(this);
    SyncFrontend *frontend = context->frontend;
    layout->addWidget(buildPropertyRowsArea(context, editForm, KeyEditor(frontend->metaSpec, key), this));
}
