// The store interface. A store is an ordered map from key bytes to typed
// values: keys compare as unsigned byte strings, a proper prefix first, and
// every entry has a rank (its 0-based position in key order). A store also
// hands out dynamic ids, one 64-bit counter per dynamic-id type of its
// schema, starting at 0 so that the first id is 1; ids are never reused.
//
// Ownership: the store owns every value it holds. A value enters through
// `value(key, true)` (or a directory store's `insertValue`) and leaves only
// through `removeValue`, `removePrefix` or the store's destructor. A returned
// pointer stays valid until its entry is removed or the store is destroyed.
//
// Failures: the stores throw FrontendException; writing a value through to
// files may also throw SpecException or KeyException for a value or key the
// schema cannot write. Unless an operation says otherwise, a failure is
// thrown before anything changed.
#pragma once

#include "exception.h"
#include "spec.h"
#include "value.h"

#include <QByteArray>

#include <functional>

class Frontend
{
public:
    // REQUIRES: metaSpec != nullptr, else FrontendException.
    explicit Frontend(const spec::MetaSpec *metaSpec);
    virtual ~Frontend();

    Frontend(const Frontend &) = delete;
    Frontend &operator=(const Frontend &) = delete;

    // The schema of every key in this store; never null.
    const spec::MetaSpec *const metaSpec;
};

class SyncFrontend : public Frontend
{
public:
    using Visit = std::function<void(QByteArray key, spec::Value *value)>;
    using RankedVisit = std::function<void(int rank, const QByteArray &key, spec::Value *value)>;

    explicit SyncFrontend(const spec::MetaSpec *metaSpec);

    // Returns the value under exactly `key`. When there is none, returns null
    // unless `create`, in which case a key valid in the schema (null enums
    // allowed) that maps to a value type gets a new default value.
    virtual spec::Value *value(const QByteArray &key, bool create) = 0;
    // Tells the store that the value under `key` was changed by its user. A
    // directory store writes the files that key stands for; when that throws
    // (any Exception), memory is unchanged and every file keeps its old bytes.
    virtual void commit(const QByteArray &key);
    // Destroys the value under `key`; an absent key is ignored.
    virtual void removeValue(const QByteArray &key) = 0;
    // Re-keys the value under `from` to `to`, keeping the same object.
    virtual void moveValue(const QByteArray &from, const QByteArray &to) = 0;
    // Destroys every entry whose key starts with `prefix`, in key order. When
    // removing one fails (a directory store could not remove its files), the
    // entries before it are gone, with their files, and it and every later
    // one stay.
    virtual void removePrefix(const QByteArray &prefix) = 0;
    // Returns the next id of the dynamic-id `type`.
    virtual quint64 acquireId(const spec::DeclType *type) = 0;
    virtual int count() const = 0;
    // Returns the key at rank `index`, or an empty array iff out of range.
    virtual QByteArray keyAt(int index) const = 0;
    // Returns the value at rank `index`, or null iff out of range.
    virtual spec::Value *valueAt(int index) const = 0;
    // Returns the rank of the first key not less than `key`.
    virtual int lowerBound(const QByteArray &key) const = 0;
    // Returns the rank of the first key greater than `key`.
    virtual int upperBound(const QByteArray &key) const = 0;
    // Returns the rank after every key that starts with `prefix`.
    virtual int prefixEnd(const QByteArray &prefix) const = 0;
    virtual bool contains(const QByteArray &key) const = 0;
    // Calls `visit` for every entry in key order.
    // REQUIRES: `visit` does not change the store.
    virtual void forEach(const Visit &visit) const = 0;
    // Prints every key and value to the standard output.
    virtual void dump() const = 0;
    // Destroys the value under `key` without touching any file: takes back
    // an entry whose first commit failed, so that nothing stands for files
    // that were never written (and files another program put under that
    // name stay). An absent key is ignored.
    virtual void forgetValue(const QByteArray &key) { removeValue(key); }

    // Calls `visit` with the rank, key and value of every entry whose key
    // starts with `prefix`, in key order (ranks `lowerBound(prefix)` up to
    // `prefixEnd(prefix)`).
    // REQUIRES: `visit` does not add or remove entries.
    virtual void forEachWithPrefix(const QByteArray &prefix, const RankedVisit &visit) const = 0;

    // Returns the value under `key` as a T, null when there is none (and not
    // `create`); throws "invalid value type requested" for another class.
    template <typename T>
    T *typedValue(const QByteArray &key, bool create)
    {
        spec::Value *v = value(key, create);
        if (!v)
            return nullptr;
        return checkedCast<T>(v);
    }

    // Returns the value at rank `index` as a T; throws "invalid value type
    // requested" when there is none or it is of another class.
    template <typename T>
    T *typedValueAt(int index) const
    {
        return checkedCast<T>(valueAt(index));
    }

private:
    template <typename T>
    static T *checkedCast(spec::Value *v)
    {
        T *typed = dynamic_cast<T *>(v);
        if (!typed)
            throw FrontendException(QStringLiteral("invalid value type requested"));
        return typed;
    }
};
