#include "baseitem.h"

#include "editorcontext.h"

#include <QCollator>
#include <QDebug>

BaseItem::BaseItem(EditorContext *context, QTreeWidgetItem *parent)
    : QTreeWidgetItem(parent, QTreeWidgetItem::Type), context(context)
{
}

bool BaseItem::operator<(const QTreeWidgetItem &other) const
{
    return context->collator->compare(text(0), other.text(0)) < 0;
}

void BaseItem::dump()
{
    // Named explicitly so that the function reaches the message log in
    // builds without Qt's message log context too.
    QMessageLogger(QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, Q_FUNC_INFO).info() << text(0);
}
