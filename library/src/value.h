// The polymorphic base of every stored value, and the generic algorithms
// that work on any value through its value type's member table and
// accessors: the walk with a visitor, equality and the value dump.
//
// Invariants: a value is made by its value type's `create` and freed by its
// `destroy`; `valueType()` never changes over its life; its members follow
// the member table of that value type, reached through `valueType()->accessor`
// with the value (as `const Value*`) as data.
#pragma once

#include "smallblockpool.h"
#include "visitor.h"

#include <cstddef>
#include <cstdio>

namespace spec {

struct ValueType;

class Value
{
public:
    virtual ~Value() = default;

    // Returns the static record describing this value's class.
    virtual const ValueType *valueType() const = 0;

    // Reports the whole value to `visitor`: the value as one member of one
    // record element, then every member and element in table order.
    void walk(const Visitor &visitor) const;

    // Returns true iff both values have the same value type and equal
    // members: equal element counts, integers and booleans equal byte for
    // byte, texts equal as `QString`s (so a null and an empty text are
    // equal). Members of the reference kinds never compare equal.
    bool operator==(const Value &other) const;
    bool operator!=(const Value &other) const { return !(*this == other); }

    // Prints the value to the standard output, see `dumpTo`.
    void dump() const;

    // Prints "value dump [<type>]:" and then one line per scalar element and
    // per record element, indented two blanks per level, to `out`, and
    // flushes it. Texts are printed in the local 8-bit encoding.
    void dumpTo(FILE *out) const;

    // A store holds values by the hundred thousand, most of 16 bytes: they
    // come from the shared small-block pool. The size a value is deleted
    // with is its own class's, since the destructor is virtual.
    static void *operator new(std::size_t bytes) { return SmallBlockPool::shared().allocate(bytes); }
    static void operator delete(void *value, std::size_t bytes) { SmallBlockPool::shared().release(value, bytes); }

protected:
    Value() = default;
    Value(const Value &) = default;
    Value(Value &&) = default;
    Value &operator=(const Value &) = default;
    Value &operator=(Value &&) = default;
};

// Supplies what every value class of a schema has in common: its value
// type and the `create`/`destroy` pair the value type record points to.
// REQUIRES: `Derived` derives from `TypedValue<Derived, Type>` and is
// default-constructible.
template <typename Derived, const ValueType *Type>
class TypedValue : public Value
{
public:
    const ValueType *valueType() const override { return Type; }

    // Returns a new value with default contents; the caller owns it.
    static Value *create()
    {
        static_assert(alignof(Derived) <= SmallBlockPool::alignment, "the pool's blocks are not aligned enough");
        return new Derived;
    }

    // Deletes a value made by `create`; ignores null.
    static void destroy(Value *value) { delete value; }
};

} // namespace spec
