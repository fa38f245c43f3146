// The interface through which generic code (walk, equality, dumps, stores)
// reaches the members of a value or of a nested record by number, without
// knowing its class. There is one stateless static instance per value class
// and per nested record; value types and value fields point to them.
//
// `data` is the record the accessor describes: for the accessor of a value
// class the value itself as a `spec::Value*`, for a nested record the
// pointer an element operation of the enclosing accessor handed out.
// Members are numbered from 0 in the order of the value type's members.
// Accessors are never deleted through this interface, hence no virtual
// destructor.
#pragma once

namespace spec {

class ValueAccessor
{
public:
    // Returns the number of members of the record.
    virtual unsigned memberCount() const = 0;

    // Returns a writable pointer to element `index` of `member` (the member
    // itself for a single member, whose index is not used), or null iff the
    // member does not exist or the index lies outside the array or list.
    // A list is unshared first, so writing through the pointer changes only
    // this record.
    virtual void *element(void *data, unsigned member, int index) const = 0;

    // Like `element`, for reading; never unshares.
    virtual const void *constElement(const void *data, unsigned member, int index) const = 0;

    // Returns 1 for a single member, N for a fixed array of N, the current
    // length of a list, and 0 iff the member does not exist.
    virtual unsigned elementCount(const void *data, unsigned member) const = 0;

    // For a list member inserts `count` default elements (0, a null text, an
    // all-zero record) before `index`, clamped to the list (<= 0: front,
    // at or past the end: append) and returns true; returns false and
    // changes nothing iff the member is no list.
    virtual bool insertElements(void *data, unsigned member, int index, unsigned count) const = 0;

    // For a list member removes the element at `index` up to `count` times,
    // each time only while `index` lies inside the list (a negative index
    // removes nothing), and returns true; returns false and changes nothing
    // iff the member is no list.
    virtual bool removeElements(void *data, unsigned member, int index, unsigned count) const = 0;

protected:
    constexpr ValueAccessor() = default;
    ~ValueAccessor() = default;
};

} // namespace spec
