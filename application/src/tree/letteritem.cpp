#include "letteritem.h"

#include "iconcache.h"
#include "keyeditor.h"
#include "spec_v1_0.h"

namespace {

const unsigned letterNumberField = 2;

} // namespace

LetterItem::LetterItem(EditorContext *context, QTreeWidgetItem *parent, const QByteArray &key, quint64 id)
    : BaseItem(context, parent), ParentItem(context, parent), DataItem(context, parent, key, id)
{
    objectDecl = &spec::v1_0::keyDecl_TextLetter;
    const quint32 number =
        quint32(KeyEditor(&spec::v1_0::metaSpec, key).typedGetUInt(objectDecl, letterNumberField));
    setText(0, QStringLiteral("Epistula %1").arg(qint32(number)));
    setData(0, Qt::UserRole, QVariant::fromValue<uint>(number));
    setIcon(0, IconCache::icon(QStringLiteral(":/images/letter_icon.svg")));
}

bool LetterItem::operator<(const QTreeWidgetItem &other) const
{
    return data(0, Qt::UserRole).toUInt() < other.data(0, Qt::UserRole).toUInt();
}

void LetterItem::contextMenu(const QPoint &)
{
    // Deleting letters comes with the tree's editing menus.
}

void LetterItem::createChild()
{
}
