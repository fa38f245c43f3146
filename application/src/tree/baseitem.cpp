#include "tree/baseitem.h"

#include "edition/editorcontext.h"

#include <QCollator>
#include <QDebug>

#include <cstdio>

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
    // Labels and keys go to different streams; flushed item by item, they
    // stay in order when both are redirected into one file.
    std::fflush(nullptr);
}
