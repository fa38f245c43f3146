/*
 * Fills a store with object references so that tree items can be tested without edition files. The
 * static key functions encode keys and touch no store; the add functions, except the one for plain
 * text, insert a reference with a fresh id under such a key through putReference. A letter key
 * contains the id of its book, so a test adds the book first and passes on the id it got back.
 */
#include "treefixture.h"

#include "keyeditor.h"
#include "spec_v1_0.h"
#include "tree/completermodel.h"
#include "tree/itemcollator.h"
#include "values_v1_0.h"

using namespace spec::v1_0;

// Members initialise in the header's order: dir must exist before store takes its path, and tree
// before it becomes the completer's parent.
TreeFixture::TreeFixture()
    : collator(createItemCollator()), store(std::make_unique<DirFrontend>(QDir(dir.path()))),
      completer(new QCompleter(&tree))
{
    completer->setModel(new CompleterModel(completer));
    context.frontend = store.get();
    context.treeWidget = &tree;
    context.completer = completer;
    context.collator = collator.get();
}

TreeFixture::~TreeFixture()
{
    // The tree is declared before the store and so is destroyed after it. Clearing it here deletes
    // the items while store, collator and context still exist.
    tree.clear();
}

quint64 TreeFixture::putReference(const QByteArray &key)
{
    const quint64 id = store->acquireId(&declType_ObjectId);
    auto *reference = new anon_value::value_ObjectRef;
    reference->id = quint32(id);
    store->insertValue(key, reference);
    return id;
}

QByteArray TreeFixture::personKey(const QString &name)
{
    KeyEditor key(&metaSpec, QByteArray());
    key.setDecl(&keyDecl_PersonClass, false);
    key.typedSetString(&keyDecl_PersonClass, name);
    return key.bytes();
}

QByteArray TreeFixture::bookKey(quint32 number)
{
    KeyEditor key(&metaSpec, QByteArray());
    key.setDecl(&keyDecl_TextBook, false);
    key.typedSetUInt(&keyDecl_TextBook, 1, number);
    return key.bytes();
}

QByteArray TreeFixture::letterKey(quint64 bookId, quint32 number)
{
    KeyEditor key(&metaSpec, QByteArray());
    key.setDecl(&keyDecl_TextLetter, false);
    key.typedSetUInt(&keyDecl_TextLetter, 1, bookId);
    key.typedSetUInt(&keyDecl_TextLetter, 2, number);
    return key.bytes();
}

QByteArray TreeFixture::addPerson(const QString &name)
{
    const QByteArray key = personKey(name);
    putReference(key);
    return key;
}

namespace {

// Returns the class key of `classDecl` whose type field (field 1) holds `type`.
template <typename E>
QByteArray typedClassKey(const spec::KeyDecl *classDecl, E type, const QString &name)
{
    KeyEditor key(&metaSpec, QByteArray());
    key.setDecl(classDecl, false);
    key.typedSetEnum(classDecl, 1, type);
    key.typedSetString(classDecl, name);
    return key.bytes();
}

} // namespace

QByteArray TreeFixture::addLocation(LocationType type, const QString &name)
{
    const QByteArray key = typedClassKey(&keyDecl_LocationClass, type, name);
    putReference(key);
    return key;
}

QByteArray TreeFixture::addHistComment(HistCommentType type, const QString &name)
{
    const QByteArray key = typedClassKey(&keyDecl_HistCommentClass, type, name);
    putReference(key);
    return key;
}

quint64 TreeFixture::addBook(quint32 number)
{
    return putReference(bookKey(number));
}

QByteArray TreeFixture::addLetter(quint64 bookId, quint32 number)
{
    const QByteArray key = letterKey(bookId, number);
    putReference(key);
    return key;
}

void TreeFixture::addText(const QByteArray &key)
{
    store->insertValue(key, new anon_value::value_TextLine);
}

QStandardItemModel *TreeFixture::completerModel() const
{
    // The cast is unchecked and relies on the model set in the constructor staying in place.
    return static_cast<QStandardItemModel *>(completer->model());
}
