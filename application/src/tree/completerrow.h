// CompleterRow: one row of the name completer's model, an object's name and
// icon. It holds both itself instead of in the item's list of role values:
// a tree of many objects makes one row each, and every value in that list
// costs a heap block and a conversion on every read.
//
// Invariant: the display and edit roles are the same text, as for any
// QStandardItem; other roles are kept as QStandardItem keeps them.
#pragma once

#include <QIcon>
#include <QStandardItem>
#include <QString>

class CompleterRow : public QStandardItem
{
public:
    // The item type of every CompleterRow.
    static constexpr int Type = QStandardItem::UserType + 1;

    CompleterRow(const QIcon &icon, const QString &name);

    int type() const override { return Type; }
    QVariant data(int role) const override;
    // Sets the name or the icon, or another role as QStandardItem does;
    // the model reports the change.
    void setData(const QVariant &value, int role) override;

    // Returns the text of `row`: of a CompleterRow without going through a
    // QVariant, which a build of many rows would do once per row.
    static QString textOf(const QStandardItem *row);

private:
    QString name;
    QIcon icon;
};
