// ObjectItem: what the six object items (persons, locations, bibliography,
// philological and historical comments, introduction sections) share: the
// object's name from its class key as label, the category's icon, and one
// row in the name completer's model.
//
// The key is checked before anything is shown or entered: an item refused
// by its constructor leaves neither a child nor a completer row behind.
#pragma once

#include "tree/baseitem.h"
#include "tree/dataitem.h"

class QStandardItem;
class QString;

class ObjectItem : public BaseItem, public DataItem
{
public:
    // Throws KeyException "field does not belong to current key" when `key`
    // is not of `classDecl`. The completer row goes to the context's
    // CompleterModel, with `bulk` as CompleterModel::addRow takes it.
    // REQUIRES: the context's completer is over a CompleterModel.
    ObjectItem(EditorContext *context, QTreeWidgetItem *parent, const QByteArray &key, quint64 id,
               const spec::KeyDecl *objectDecl, const spec::KeyDecl *classDecl, const QString &iconPath, bool bulk);

    // Offers renaming and deleting the object.
    void contextMenu(const QPoint &globalPos) override;
    // The word that names the object's kind in its menu and questions.
    virtual QString objectWord() const = 0;

    const spec::KeyDecl *const classDecl;
    QStandardItem *completerItem = nullptr;
};
