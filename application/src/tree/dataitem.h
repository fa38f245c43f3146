// DataItem: the base of every item that stands for one stored object (the
// six object kinds and letters). It holds the declaration of the object's
// property keys, the object's own key (its class key, or the letter's
// text-letter key) and its dynamic id. Reached from a QTreeWidgetItem by
// dynamic_cast.
//
// Invariant: `objectDecl` and `id` never change once constructed.
#pragma once

#include <QByteArray>
#include <QtGlobal>

struct EditorContext;
class QTreeWidgetItem;

namespace spec {
struct KeyDecl;
} // namespace spec

class DataItem
{
public:
    DataItem(EditorContext *context, QTreeWidgetItem *parent, const QByteArray &key, quint64 id);

    // Writes the key as a hex dump, lines starting "key:", to the standard
    // output, then flushes the standard streams.
    void dump();

    const spec::KeyDecl *objectDecl = nullptr;
    QByteArray key;
    const quint64 id;
};
