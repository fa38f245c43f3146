/*
 * Answers reads and writes of a row's text and icon from two members, and leaves the other roles
 * to QStandardItem.
 */
#include "tree/completerrow.h"

CompleterRow::CompleterRow(const QIcon &icon, const QString &name)
    : name(name), icon(icon)
{
}

QString CompleterRow::textOf(const QStandardItem *row)
{
    // The type test guards the downcast; a row of another type is read through text().
    return row->type() == Type ? static_cast<const CompleterRow *>(row)->name : row->text();
}

QVariant CompleterRow::data(int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return name;
    case Qt::DecorationRole:
        return icon;
    default:
        return QStandardItem::data(role);
    }
}

void CompleterRow::setData(const QVariant &value, int role)
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        name = value.toString();
        break;
    case Qt::DecorationRole:
        icon = value.value<QIcon>();
        break;
    default:
        QStandardItem::setData(value, role);
        return;
    }
    // The early return above skips this, because QStandardItem::setData reports its own changes.
    emitDataChanged();
}
