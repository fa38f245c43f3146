/*
 * Keeps values under byte-string keys in an ordered tree and owns them until they are removed,
 * replaced or the store goes away. Entries arrive one at a time through value and insertValue, or
 * in bulk through stage followed by putStaged. Ranks from lowerBound, upperBound and prefixEnd can
 * feed keyAt, valueAt and removeRange, but may go stale once entries are added or removed. Changes
 * to the tree raise _generation, which the two visiting methods compare after each callback in
 * debug builds.
 */
#include "storecore.h"

#include "hexdump.h"
#include "keyeditor.h"
#include "spec_v1_0.h"
#include "valueaccessor.h"

#include <QStack>

#include <cstring>

namespace {

[[noreturn]] void fail(const char *message) { throw FrontendException(QString::fromLatin1(message)); }

// Kinds not listed give 0, which refuses every id, since acquireId starts at 1.
quint64 largestValueOf(spec::TypeKind kind)
{
    switch (kind) {
    case spec::TypeKind::UInt8: return 0xffu;
    case spec::TypeKind::UInt16: return 0xffffu;
    case spec::TypeKind::UInt32: return 0xffffffffu;
    case spec::TypeKind::UInt64: return ~quint64(0);
    default: return 0;
    }
}

// Callers check isIntegerKind first: the default branch reads eight bytes whatever the kind.
quint64 readUnsigned(const spec::DeclType *type, const void *data)
{
    switch (type->kind) {
    case spec::TypeKind::UInt8: return *static_cast<const quint8 *>(data);
    case spec::TypeKind::UInt16: return *static_cast<const quint16 *>(data);
    case spec::TypeKind::UInt32: return *static_cast<const quint32 *>(data);
    default: return *static_cast<const quint64 *>(data);
    }
}

// The text of one scalar in the store dump, and whether it is quoted.
QByteArray scalarText(const spec::DeclType *type, const void *data, const char **quote)
{
    *quote = "";
    if (spec::isIntegerKind(type->kind)) {
        const quint64 v = readUnsigned(type, data);
        if (!spec::isEnum(type))
            return QByteArray::number(v);
        // An annotation's punctuation holds the option's own number (0 unset),
        // not position + 1 like every key field and the other enum members.
        const bool holdsPosition = type == &spec::v1_0::declType_OptionPunc;
        // Taken before the subtraction below, where 0 would wrap round and be reported as out of
        // range.
        if (!holdsPosition && v == 0)
            return QByteArrayLiteral("(null)");
        // A stored 3 means enumValues[3] for declType_OptionPunc but enumValues[2] for the other
        // enums.
        const quint64 position = holdsPosition ? v : v - 1;
        if (position >= type->nEnumValues)
            return QByteArrayLiteral("(out of range)");
        const spec::EnumValue &e = type->enumValues[position];
        return QByteArray(e.id ? e.id : e.label);
    }
    if (type->kind == spec::TypeKind::FlexString) {
        *quote = "'";
        return static_cast<const QString *>(data)->toLocal8Bit();
    }
    return QByteArray();
}

// The stack holds the names of the members now open, so the walk must announce a member before its
// contents for top() to be valid.
void dumpValue(FILE *out, const spec::Value *value)
{
    QStack<spec::Name> names;
    // Indents one step of two spaces more than there are open members: a scalar directly in a
    // top-level member gets four spaces.
    auto indent = [&] {
        for (int i = 0; i <= names.size(); ++i)
            std::fputs("  ", out);
    };
    spec::Visitor visitor;
    visitor.beginMember = [&](spec::Name name, unsigned) { names.push(name); };
    visitor.endMember = [&] { names.pop(); };
    visitor.beginElement = [&](unsigned index, const spec::ValueAccessor *, const void *) {
        indent();
        std::fprintf(out, "%s[%zu]\n", spec::nameText(names.top()).toLocal8Bit().constData(), size_t(index));
    };
    visitor.scalar = [&](unsigned index, const spec::DeclType *type, const void *data) {
        const char *quote;
        const QByteArray text = scalarText(type, data, &quote);
        indent();
        std::fprintf(out, "%s[%zu] = %s%s%s\n", spec::nameText(names.top()).toLocal8Bit().constData(),
                     size_t(index), quote, text.constData(), quote);
    };
    value->walk(visitor);
}

// Returns `scratch` holding the key of `node`. A walk reuses one array for
// every key, so that it allocates nothing per entry; a visitor that keeps a
// copy makes the next key go to a new array instead, of the key's exact size,
// since a kept key keeps its array's spare room for as long as it lives.
const QByteArray &copyKey(const StoreNode *node, QByteArray &scratch)
{
    const int size = int(node->keySize());
    // A default-constructed array does not count as detached, so a walk's first key also comes
    // through here.
    if (!scratch.isDetached() || scratch.capacity() < size) {
        scratch = QByteArray(node->keyData(), size);
        return scratch;
    }
    // The array is unshared and large enough here, so data() writes in place, and a reference
    // returned earlier now shows the new key.
    scratch.resize(size);
    std::memcpy(scratch.data(), node->keyData(), size_t(size));
    return scratch;
}

} // namespace

// Counters start at 0, so the first id of each type is 1. The schema record is kept by pointer and
// must outlive the store.
StoreCore::StoreCore(const spec::MetaSpec *metaSpec)
    : _metaSpec(metaSpec)
    , _idCounters(int(metaSpec->nDynamicIdTypes), 0)
{
}

StoreCore::~StoreCore()
{
    // Entries staged but never put are not in the tree, so their values need destroying
    // separately.
    if (_staging)
        storeDiscardStaged(*_staging, destroyValue);
    // One pass over the nodes: walking them in key order first would cost
    // as much again as the freeing.
    freeStoreTree(_root, destroyValue);
}

void StoreCore::destroyValue(spec::Value *value)
{
    value->valueType()->destroy(value);
}

spec::Value *StoreCore::find(const QByteArray &key) const
{
    const StoreNode *node = storeFind(_root, key);
    return node ? node->value : nullptr;
}

// Finds the value or, with create set, makes one of the type the key maps to. The checks come
// before the value is made, so a refused key leaves the store as it was. The store keeps ownership
// of the result.
spec::Value *StoreCore::value(const QByteArray &key, bool create)
{
    if (spec::Value *found = find(key))
        return found;
    if (!create)
        return nullptr;
    const KeyEditor editor(_metaSpec, key);
    if (!editor.isValid(true))
        fail("error creating value: invalid key");
    const spec::ValueType *type = editor.valueType();
    if (!type)
        fail("error creating value: key does not map to a value");
    spec::Value *created = type->create();
    storeInsert(_root, key, created);
    ++_generation;
    return created;
}

// Drops the entry but does not destroy its value. The key must be present: the lower bound of an
// absent key is the rank of the next larger one, which would be erased instead.
void StoreCore::eraseKey(const QByteArray &key)
{
    storeEraseAt(_root, storeLowerBound(_root, key));
    ++_generation;
}

void StoreCore::removeValue(const QByteArray &key, const RemoveHook &beforeRemove)
{
    spec::Value *found = find(key);
    if (!found)
        return;
    // The hook runs while the entry is still whole, so throwing here leaves key and value in
    // place.
    if (beforeRemove)
        beforeRemove(key, found);
    destroyValue(found);
    eraseKey(key);
}

// The value object itself survives the move, so pointers to it stay good. Both checks precede the
// erase, so failing one changes nothing; moving a key onto itself fails as already existing.
spec::Value *StoreCore::moveValue(const QByteArray &from, const QByteArray &to)
{
    spec::Value *moving = find(from);
    if (!moving)
        fail("cannot move value: no such value");
    if (find(to))
        fail("cannot move value: key already exists");
    eraseKey(from);
    storeAssign(_root, to, moving);
    return moving;
}

void StoreCore::removeRange(int first, int end, const RemoveHook &beforeRemove)
{
    // Erasing shifts later entries down, so the rank stays and the end moves: for [2, 5) rank 2 is
    // removed three times. If the hook throws, the entries before it are gone and the rest remain.
    // The range must lie within count().
    for (; first < end; --end) {
        spec::Value *doomed = storeValueAt(_root, quint32(first));
        if (beforeRemove)
            beforeRemove(storeKeyAt(_root, quint32(first)), doomed);
        destroyValue(doomed);
        storeEraseAt(_root, quint32(first));
        ++_generation;
    }
}

void StoreCore::insertValue(const QByteArray &key, spec::Value *value)
{
    if (!value)
        fail("cannot insert value: no value given");
    spec::Value *old = storeAssign(_root, key, value);
    // The same pointer is still in the tree, so destroying it as the old value would leave a
    // dangling entry.
    if (old == value)
        return;
    ++_generation;
    if (old)
        destroyValue(old);
}

void StoreCore::stage(const char *keyData, int keySize, spec::Value *value)
{
    if (!value)
        fail("cannot insert value: no value given");
    // The store owns the value from here on, also when staging fails.
    try {
        if (!_staging)
            _staging = std::make_unique<StoreStaging>();
        storeStage(*_staging, storeNewNode(keyData, keySize, value), destroyValue);
    } catch (...) {
        destroyValue(value);
        throw;
    }
}

void StoreCore::putStaged()
{
    // Without an earlier stage call there is nothing to link. Once made, the staging object is
    // kept for later loads.
    if (!_staging)
        return;
    ++_generation;
    storeLinkStaged(_root, *_staging, destroyValue);
}

quint64 StoreCore::acquireId(const spec::DeclType *type)
{
    // Slots count from 1, with 0 for types that are not dynamic ids; slot 1 uses _idCounters[0].
    if (!type || type->dynamicIdSlot == 0 || type->dynamicIdSlot > quint32(_idCounters.size()))
        fail("type is not used as dynamic id");
    quint64 &counter = _idCounters[int(type->dynamicIdSlot - 1)];
    const quint64 next = counter + 1;
    // next is 0 only when a 64-bit counter wraps. For a UInt8 type the last id is 255: the call
    // after it computes 256, fails and leaves the counter at 255.
    if (next == 0 || !spec::isIntegerKind(type->kind) || next > largestValueOf(type->kind))
        fail("cannot acquire id: id too big for datatype");
    counter = next;
    return next;
}

QByteArray StoreCore::keyAt(int index) const
{
    // Checked before the cast, as a negative index would become a huge unsigned rank.
    if (index < 0 || index >= count())
        return QByteArray();
    return storeKeyAt(_root, quint32(index));
}

spec::Value *StoreCore::valueAt(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return storeValueAt(_root, quint32(index));
}

// Gives the rank just past the keys that start with prefix, by looking up the smallest byte string
// above them all. Bytes 01 02 become 01 03; 01 ff becomes 02, since ff cannot be raised without
// wrapping. If nothing is left, as for an empty prefix or one of ff bytes only, no such bound
// exists and the range runs to the end.
int StoreCore::prefixEnd(const QByteArray &prefix) const
{
    QByteArray bound = prefix;
    while (!bound.isEmpty() && quint8(bound.back()) == 0xff)
        bound.chop(1);
    if (bound.isEmpty())
        return count();
    bound.back() = char(quint8(bound.back()) + 1);
    return lowerBound(bound);
}

// The callback must not add or remove entries, since the walk holds a position in the tree. The
// key reference it gets changes with the next entry; a QByteArray copy of it does not.
void StoreCore::forEach(const SyncFrontend::Visit &visit) const
{
    const quint64 generation = _generation;
    QByteArray key;
    for (StorePosition p = storeFirst(_root); p.node; p = storeNext(p)) {
        visit(copyKey(p.node, key), p.node->value);
        Q_ASSERT_X(generation == _generation, "forEach", "the store changed during a visit");
    }
    // Release builds drop the assertion, which would leave the variable unused.
    Q_UNUSED(generation);
}

void StoreCore::forEachWithPrefix(const QByteArray &prefix, const SyncFrontend::RankedVisit &visit) const
{
    const quint64 generation = _generation;
    QByteArray key;
    StorePosition p = storeSeek(_root, prefix);
    StorePosition next = p.node ? storeNext(p) : p;
    // Keys sharing a prefix are adjacent in the order, so the first one that does not match ends
    // the walk.
    while (p.node && p.node->keyStartsWith(prefix)) {
        // The nodes lie close together, their values elsewhere: asking for
        // a value two entries early hides most of the wait for it.
        const StorePosition afterNext = next.node ? storeNext(next) : next;
        if (afterNext.node)
            __builtin_prefetch(afterNext.node->value);
        visit(int(p.rank), copyKey(p.node, key), p.node->value);
        Q_ASSERT_X(generation == _generation, "forEachWithPrefix", "the store changed during a visit");
        // Both positions are already known, so looking ahead costs no second storeNext per entry.
        p = next;
        next = afterNext;
    }
    Q_UNUSED(generation);
}

void StoreCore::dumpTo(FILE *out, const char *heading) const
{
    std::fprintf(out, "%s\n", heading);
    std::fprintf(out, "  store: %zu\n", size_t(count()));
    QByteArray key;
    for (StorePosition p = storeFirst(_root); p.node; p = storeNext(p)) {
        printHexDump(out, QByteArrayLiteral("    "), copyKey(p.node, key));
        dumpValue(out, p.node->value);
        std::fputs("\n", out);
    }
    std::fprintf(out, "  dynamic ids: %d\n", _idCounters.size());
    // Each counter is the last id handed out, or 0 before the first.
    for (int i = 0; i < _idCounters.size(); ++i)
        std::fprintf(out, "    %s: %llu\n", _metaSpec->dynamicIdTypes[i]->fullName,
                     static_cast<unsigned long long>(_idCounters[i]));
    std::fflush(out);
}
