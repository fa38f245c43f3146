#include "tree/treeactions.h"

#include "frontend.h"
#include "keyeditor.h"
#include "keys_v1_0.h"
#include "spec_v1_0.h"
#include "values_v1_0.h"

namespace treeactions {

namespace {

using namespace spec::v1_0;

// Stores a fresh object reference under `key` without committing it.
// Returns the new id, 0 when the counter gave none (nothing stored then).
quint64 storeReference(SyncFrontend &store, const QByteArray &key)
{
    const quint64 id = store.acquireId(&declType_ObjectId);
    if (id != 0)
        store.typedValue<anon_value::value_ObjectRef>(key, true)->id = quint32(id);
    return id;
}

// Commits `key`; when that fails, takes back every entry of `added` before
// rethrowing, so that a retry meets a free name and no phantom stays.
void commitOrForget(SyncFrontend &store, const QByteArray &key, const QList<QByteArray> &added)
{
    try {
        store.commit(key);
    } catch (...) {
        for (const QByteArray &entry : added)
            store.forgetValue(entry);
        throw;
    }
}

} // namespace

QByteArray classKey(const QByteArray &base, const spec::KeyDecl *classDecl, const QString &name)
{
    KeyEditor key(&metaSpec, base);
    key.typedSetString(classDecl, name);
    return key.bytes();
}

QByteArray bookKey(quint32 number) { return spec::v1_0::bookKey(number); }

QByteArray letterKey(quint64 bookId, quint32 number) { return spec::v1_0::letterKey(bookId, number); }

quint64 addReference(SyncFrontend &store, const QByteArray &key)
{
    const quint64 id = storeReference(store, key);
    if (id != 0)
        commitOrForget(store, key, {key});
    return id;
}

quint64 addLetter(SyncFrontend &store, const QByteArray &key, const QStringList &lines)
{
    const quint64 id = storeReference(store, key);
    if (id == 0)
        return 0;
    const QByteArray content = contentKey(id);
    store.typedValue<anon_value::value_TextAnnotated>(content, true)->text = lines;
    commitOrForget(store, key, {key, content});
    return id;
}

bool isLetterNumber(const QString &text) { return text.toInt(nullptr, 10) > 0; }

quint32 letterNumberFromText(const QString &text)
{
    return isLetterNumber(text) ? quint32(text.toInt(nullptr, 10)) : 1;
}

} // namespace treeactions
