/*
 * Walks, compares and prints any value without knowing its class: the member table gives names,
 * types and fixed counts, and the accessor turns a member number and an index into an element
 * pointer. A value is first wrapped as a record view, and each nested record met on the way gets a
 * view of its own, so the same recursive functions serve every depth. Printing is a visitor run by
 * the walk, while equality steps through two views side by side. No state outlives a call.
 */
#include "value.h"

#include "spec.h"
#include "valueaccessor.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <vector>

namespace spec {
namespace {

// One record as the generic algorithms see it: its members in the value
// type's table, the accessor that reaches them and the record's data.
struct RecordView
{
    const ValueType *valueType;
    MemberRun members;
    const ValueAccessor *accessor;
    // Borrowed, as is everything else in the view: the record must outlive it and stay unchanged
    // while element pointers are in use.
    const void *data;
};

RecordView valueView(const Value &value)
{
    const ValueType *type = value.valueType();
    // The pointer becomes `void` while it is a `const Value *`, the type the accessor expects
    // back; a derived class's pointer need not have the same address.
    return {type, valueMembers(type), type->accessor, static_cast<const void *>(&value)};
}

RecordView nestedView(const RecordView &outer, const ValueField &member, const void *element)
{
    // The value type stays that of the whole value, since nested members are looked up through it;
    // only the members, accessor and data move inward.
    return {outer.valueType, recordMembers(outer.valueType, member), member.record, element};
}

// Returns the element count of member `i`: the table's count for single
// members and arrays, the accessor's for lists.
unsigned elementCountOf(const RecordView &record, quint32 i)
{
    const ValueField &field = record.members[i];
    return field.count != 0 ? field.count : record.accessor->elementCount(record.data, i);
}

template <typename Callback, typename... Args>
void notify(const Callback &callback, Args... args)
{
    // An unset callback is skipped, so a visitor fills in only the events it needs.
    if (callback)
        callback(args...);
}

// Events nest strictly: a list of two records gives beginMember with count 2, then beginElement,
// the record's own members and endElement for index 0 and again for 1, then endMember. An empty
// list still gives beginMember with count 0 and endMember.
void walkMembers(const RecordView &record, const Visitor &visitor)
{
    for (quint32 i = 0; i < record.members.count; ++i) {
        const ValueField &field = record.members[i];
        const unsigned n = elementCountOf(record, i);
        notify(visitor.beginMember, field.name, n);
        for (unsigned j = 0; j < n; ++j) {
            const void *element = record.accessor->constElement(record.data, i, int(j));
            if (field.record) {
                notify(visitor.beginElement, j, field.record, element);
                walkMembers(nestedView(record, field, element), visitor);
                notify(visitor.endElement);
            } else {
                notify(visitor.scalar, j, field.type, element);
            }
        }
        notify(visitor.endMember);
    }
}

bool scalarsEqual(const DeclType *type, const void *a, const void *b)
{
    if (!type)
        return false;
    // `type->size` must be the width of the stored member, as exactly that many bytes are
    // compared. Texts need `QString`'s operator instead, because equal texts may lie in different
    // buffers.
    if (isIntegerKind(type->kind) || type->kind == TypeKind::Boolean)
        return std::memcmp(a, b, type->size) == 0;
    if (type->kind == TypeKind::FlexString)
        return *static_cast<const QString *>(a) == *static_cast<const QString *>(b);
    // A value holding such a member is therefore unequal even to itself.
    return false;
}

// REQUIRES: `a` and `b` are records of the same kind (same members, same accessor).
bool recordsEqual(const RecordView &a, const RecordView &b)
{
    for (quint32 i = 0; i < a.members.count; ++i) {
        const ValueField &field = a.members[i];
        const unsigned n = a.accessor->elementCount(a.data, i);
        // Lists of 2 and 3 elements differ here already, which also keeps every index below valid
        // for both records.
        if (n != b.accessor->elementCount(b.data, i))
            return false;
        for (unsigned j = 0; j < n; ++j) {
            const void *ea = a.accessor->constElement(a.data, i, int(j));
            const void *eb = b.accessor->constElement(b.data, i, int(j));
            const bool equal = field.record
                ? recordsEqual(nestedView(a, field, ea), nestedView(b, field, eb))
                : scalarsEqual(field.type, ea, eb);
            if (!equal)
                return false;
        }
    }
    return true;
}

void printScalar(FILE *out, const DeclType *type, const void *data)
{
    // A missing type takes the reference branch, so `data` is not read without knowing its type.
    switch (type ? type->kind : TypeKind::KeyReference) {
    case TypeKind::UInt8:
        std::fprintf(out, "%u", unsigned(*static_cast<const quint8 *>(data)));
        break;
    case TypeKind::UInt16:
        std::fprintf(out, "%u", unsigned(*static_cast<const quint16 *>(data)));
        break;
    case TypeKind::UInt32:
        std::fprintf(out, "%u", unsigned(*static_cast<const quint32 *>(data)));
        break;
    case TypeKind::UInt64:
        std::fprintf(out, "%llu", static_cast<unsigned long long>(*static_cast<const quint64 *>(data)));
        break;
    case TypeKind::Boolean:
        std::fputs(*static_cast<const bool *>(data) ? "true" : "false", out);
        break;
    case TypeKind::FlexString:
        // The temporary byte array lives until the call ends, so its pointer is valid while
        // printing.
        std::fprintf(out, "'%s'", static_cast<const QString *>(data)->toLocal8Bit().constData());
        break;
    case TypeKind::KeyReference:
    case TypeKind::TypeReference:
    case TypeKind::StructReference:
        // No value type has such a member; a dump must still not stop the program.
        std::fputs("(reference)", out);
        break;
    }
}

} // namespace

void Value::walk(const Visitor &visitor) const
{
    const RecordView view = valueView(*this);
    notify(visitor.beginMember, valueType()->name, 1u);
    notify(visitor.beginElement, 0u, view.accessor, view.data);
    walkMembers(view, visitor);
    notify(visitor.endElement);
    notify(visitor.endMember);
}

bool Value::operator==(const Value &other) const
{
    // Types are compared by address, one static record per class. This must come first:
    // `recordsEqual` applies the accessor of `a` and that of `b` to the same member numbers.
    if (valueType() != other.valueType())
        return false;
    return recordsEqual(valueView(*this), valueView(other));
}

void Value::dump() const
{
    dumpTo(stdout);
}

void Value::dumpTo(FILE *out) const
{
    std::fprintf(out, "value dump [%s]:\n", nameText(valueType()->name).toLocal8Bit().constData());

    struct OpenMember
    {
        Name name;
        unsigned count;
    };
    // A stack, because a nested record opens members while its own member is still open; once they
    // close, `back()` names the outer member again for its next element.
    std::vector<OpenMember> open;
    // The value itself is the outermost element; its members print at depth 2.
    int depth = 1;
    const auto printHead = [&](unsigned index) {
        const OpenMember &member = open.back();
        // Padding an empty string to `2 * depth` makes the indent: 4 blanks at depth 2, 6 at depth
        // 3.
        std::fprintf(out, "%*s%s", 2 * depth, "", nameText(member.name).toLocal8Bit().constData());
        // The index depends on the current count, so a list holding one element prints like a
        // single member.
        if (member.count > 1)
            std::fprintf(out, " [%zu]", size_t(index));
    };

    Visitor visitor;
    // An empty list is pushed and popped without printing, so it leaves no line in the dump.
    visitor.beginMember = [&](Name name, unsigned count) { open.push_back({name, count}); };
    visitor.endMember = [&] { open.pop_back(); };
    visitor.beginElement = [&](unsigned index, const ValueAccessor *, const void *) {
        // The outermost element prints nothing, the header having named its type; it only raises
        // the depth from 1 to 2.
        if (depth > 1) {
            printHead(index);
            std::fputs("\n", out);
        }
        ++depth;
    };
    visitor.endElement = [&] { --depth; };
    visitor.scalar = [&](unsigned index, const DeclType *type, const void *data) {
        printHead(index);
        std::fputs(" = ", out);
        printScalar(out, type, data);
        std::fputs("\n", out);
    };
    walk(visitor);
    std::fflush(out);
}

} // namespace spec
