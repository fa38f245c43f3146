// A value accessor built from a table of its record's members. Each entry is
// made from a pointer to a data member, and its shape follows from the
// member's C++ type: a `QList` (or `QStringList`) is a list, a built-in
// array `T[N]` a fixed array, anything else a single element. Bounds checks,
// unsharing and list editing therefore exist once for every accessor.
//
// Usage:
//   class Rec_9 final : public MemberTableAccessor<Rec_9> {
//   public:
//       static constexpr MemberAccess members[] = {memberAccess<&rec_9::e>,
//                                                  memberAccess<&rec_9::f>};
//   };
// Records deriving from `spec::Value` take the value as `Value*` data; plain
// records take a pointer to themselves.
#pragma once

#include "value.h"
#include "valueaccessor.h"

#include <QList>
#include <QStringList>

#include <cstddef>
#include <iterator>
#include <type_traits>

namespace spec {

// How to reach the elements of one member of a record.
struct MemberAccess
{
    void *(*element)(void *data, int index);
    const void *(*constElement)(const void *data, int index);
    unsigned (*elementCount)(const void *data);
    bool (*insertElements)(void *data, int index, unsigned count);
    bool (*removeElements)(void *data, int index, unsigned count);
};

namespace memberaccess_detail {

template <typename MemberPointer>
struct MemberPointerTraits;

template <typename Record, typename Type>
struct MemberPointerTraits<Type Record::*>
{
    using RecordType = Record;
    using MemberType = Type;
};

// Turns a data pointer back into the record; a value arrives as `Value*`.
template <typename Record>
Record *recordOf(void *data)
{
    if constexpr (std::is_base_of_v<Value, Record>)
        return static_cast<Record *>(static_cast<Value *>(data));
    else
        return static_cast<Record *>(data);
}

template <typename Record>
const Record *recordOf(const void *data)
{
    if constexpr (std::is_base_of_v<Value, Record>)
        return static_cast<const Record *>(static_cast<const Value *>(data));
    else
        return static_cast<const Record *>(data);
}

// A single element; the index is not used.
template <typename T>
struct Shape
{
    static constexpr bool isList = false;
    static unsigned count(const T &) { return 1; }
    static T *at(T &member, int) { return &member; }
    static const T *at(const T &member, int) { return &member; }
};

template <typename T, std::size_t N>
struct Shape<T[N]>
{
    static constexpr bool isList = false;
    static unsigned count(const T (&)[N]) { return unsigned(N); }
    static T *at(T (&member)[N], int index) { return inside(index) ? &member[index] : nullptr; }
    static const T *at(const T (&member)[N], int index) { return inside(index) ? &member[index] : nullptr; }
    static bool inside(int index) { return index >= 0 && std::size_t(index) < N; }
};

template <typename T>
struct Shape<QList<T>>
{
    static constexpr bool isList = true;
    static unsigned count(const QList<T> &list) { return unsigned(list.size()); }
    // The non-const operator[] unshares the list before handing out a pointer.
    static T *at(QList<T> &list, int index) { return inside(list, index) ? &list[index] : nullptr; }
    static const T *at(const QList<T> &list, int index) { return inside(list, index) ? &list.at(index) : nullptr; }
    static bool inside(const QList<T> &list, int index) { return index >= 0 && index < list.size(); }

    static void insert(QList<T> &list, int index, unsigned count)
    {
        const int at = qBound(0, index, list.size());
        for (unsigned n = 0; n < count; ++n)
            list.insert(at, T{});
    }

    static void remove(QList<T> &list, int index, unsigned count)
    {
        for (unsigned n = 0; n < count && inside(list, index); ++n)
            list.removeAt(index);
    }
};

template <>
struct Shape<QStringList> : Shape<QList<QString>>
{
};

template <auto Member>
struct Access
{
    using Traits = MemberPointerTraits<decltype(Member)>;
    using Record = typename Traits::RecordType;
    using MemberShape = Shape<typename Traits::MemberType>;

    static void *element(void *data, int index)
    {
        return MemberShape::at(recordOf<Record>(data)->*Member, index);
    }

    static const void *constElement(const void *data, int index)
    {
        return MemberShape::at(recordOf<Record>(data)->*Member, index);
    }

    static unsigned elementCount(const void *data)
    {
        return MemberShape::count(recordOf<Record>(data)->*Member);
    }

    static bool insertElements([[maybe_unused]] void *data, [[maybe_unused]] int index,
                               [[maybe_unused]] unsigned count)
    {
        if constexpr (MemberShape::isList) {
            MemberShape::insert(recordOf<Record>(data)->*Member, index, count);
            return true;
        } else {
            return false;
        }
    }

    static bool removeElements([[maybe_unused]] void *data, [[maybe_unused]] int index,
                               [[maybe_unused]] unsigned count)
    {
        if constexpr (MemberShape::isList) {
            MemberShape::remove(recordOf<Record>(data)->*Member, index, count);
            return true;
        } else {
            return false;
        }
    }
};

} // namespace memberaccess_detail

// The table entry for the data member `Member` (a pointer to member).
template <auto Member>
constexpr MemberAccess memberAccess = {
    &memberaccess_detail::Access<Member>::element,
    &memberaccess_detail::Access<Member>::constElement,
    &memberaccess_detail::Access<Member>::elementCount,
    &memberaccess_detail::Access<Member>::insertElements,
    &memberaccess_detail::Access<Member>::removeElements,
};

// Implements the accessor interface over `Derived::members`, a static
// constexpr array of `MemberAccess` in member order.
template <typename Derived>
class MemberTableAccessor : public ValueAccessor
{
public:
    unsigned memberCount() const override { return unsigned(std::size(Derived::members)); }

    void *element(void *data, unsigned member, int index) const override
    {
        const MemberAccess *access = find(member);
        return access ? access->element(data, index) : nullptr;
    }

    const void *constElement(const void *data, unsigned member, int index) const override
    {
        const MemberAccess *access = find(member);
        return access ? access->constElement(data, index) : nullptr;
    }

    unsigned elementCount(const void *data, unsigned member) const override
    {
        const MemberAccess *access = find(member);
        return access ? access->elementCount(data) : 0;
    }

    bool insertElements(void *data, unsigned member, int index, unsigned count) const override
    {
        const MemberAccess *access = find(member);
        return access && access->insertElements(data, index, count);
    }

    bool removeElements(void *data, unsigned member, int index, unsigned count) const override
    {
        const MemberAccess *access = find(member);
        return access && access->removeElements(data, index, count);
    }

protected:
    constexpr MemberTableAccessor() = default;
    ~MemberTableAccessor() = default;

private:
    static const MemberAccess *find(unsigned member)
    {
        return member < std::size(Derived::members) ? &Derived::members[member] : nullptr;
    }
};

} // namespace spec
