#include "tree/letteritem.h"

#include "edition/editionhost.h"
#include "edition/editorcontext.h"
#include "edition/iconcache.h"
#include "frontend.h"
#include "keyeditor.h"
#include "keys_v1_0.h"
#include "spec_v1_0.h"
#include "tree/treeediting.h"

LetterItem::LetterItem(EditorContext *context, QTreeWidgetItem *parent, const QByteArray &key, quint64 id)
    : BaseItem(context, parent), ParentItem(context, parent), DataItem(context, parent, key, id)
{
    objectDecl = &spec::v1_0::keyDecl_TextLetter;
    const quint32 number =
        quint32(KeyEditor(&spec::v1_0::metaSpec, key).typedGetUInt(objectDecl, spec::v1_0::letterNumberField));
    setText(0, QStringLiteral("Epistula %1").arg(qint32(number)));
    setData(0, Qt::UserRole, QVariant::fromValue<uint>(number));
    setIcon(0, IconCache::icon(QStringLiteral(":/images/letter_icon.svg")));
}

bool LetterItem::operator<(const QTreeWidgetItem &other) const
{
    return data(0, Qt::UserRole).toUInt() < other.data(0, Qt::UserRole).toUInt();
}

void LetterItem::contextMenu(const QPoint &globalPos)
{
    if (treeediting::execMenu(globalPos, {QStringLiteral("Delete Letter")}) != 0)
        return;
    if (!treeediting::confirm(QStringLiteral("Delete Letter"),
                              treeediting::deleteQuestion(QStringLiteral("Letter"), itemTitle(this))))
        return;
    treeediting::runReporting(context, QStringLiteral("Error deleting: "), [this] {
        // The forms are saved first: their unsaved edits reach the files that
        // the removal then takes away with the rest of the letter. They close
        // only once the letter is gone, so that a removal that fails leaves
        // the item, its forms and its files as they were.
        context->host->commitDataItemForms(this);
        context->frontend->removePrefix(key);
        context->host->closeDataItemForms(this);
        delete this;
    });
}

void LetterItem::createChild()
{
}

QString itemTitle(const QTreeWidgetItem *item)
{
    if (dynamic_cast<const LetterItem *>(item) && item->parent())
        return item->parent()->text(0) + QStringLiteral(", ") + item->text(0);
    return item->text(0);
}
