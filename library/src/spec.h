// The schema meta-model: the kinds of static records that describe an
// edition's data. Declared types say what a key field or value member holds,
// key declarations say what the bytes of a key mean, value types say what is
// stored under a complete key.
//
// Invariants: every record has static storage duration and is never copied,
// created or freed; every pointer in a record points to another static record
// or array; arrays are a pointer to the first element plus a count (0 = empty).
// Records are identified by address, never by comparing their names.
#pragma once

#include "specname.h"

#include <QString>
#include <QtGlobal>

namespace spec {

struct DeclType;
struct KeyDecl;
struct ValueType;
class Value;
class ValueAccessor;

// The representation of a declared type, numbered like the nine basic types.
enum class TypeKind : unsigned {
    UInt8 = 0,
    UInt16 = 1,
    UInt32 = 2,
    UInt64 = 3,
    Boolean = 4,
    FlexString = 5,
    KeyReference = 6,
    TypeReference = 7,
    StructReference = 8,
};

// Returns true iff `kind` is one of the four unsigned integer kinds.
constexpr bool isIntegerKind(TypeKind kind)
{
    return kind == TypeKind::UInt8 || kind == TypeKind::UInt16 || kind == TypeKind::UInt32
        || kind == TypeKind::UInt64;
}

// One value of an enumeration. Its value is its position i in the list; in
// key bytes it is stored as i + 1, 0 meaning no value.
struct EnumValue
{
    const char *id;                // as written to data files
    const char *label;             // shown to the user; may be null
    const char *pluralLabel;       // may be null
    const ValueType *valueType;    // overrides the enumeration's default; may be null
};

// Where ids of a dynamic-id type occur. Carried as schema description only.
struct DynamicIdUse
{
    const KeyDecl *keyDecl;
    quint32 depth;
    const ValueType *valueType;
    const quint32 *memberPath;
    quint32 nMemberPath;
};

struct DeclType
{
    const char *name;              // short name, shared by sibling types
    const char *fullName;          // unique
    TypeKind kind;
    quint32 size;                  // bytes in a key; 0 for flex-string and references
    const DeclType *base;          // null for the basic types
    const EnumValue *enumValues;
    quint32 nEnumValues;           // 0: no enumeration
    const ValueType *defaultValueType;
    quint32 dynamicIdSlot;         // 0: no dynamic id; else 1-based counter slot
    const DynamicIdUse *dynamicIdUses;
    quint32 nDynamicIdUses;
};

struct KeyField
{
    const char *name;
    const DeclType *type;
    const KeyDecl *fixedDecl;      // non-null: constant field holding fixedDecl->index + 1
    quint32 index;                 // position in the declaration ...
    quint32 indexAgain;            // ... which the record carries twice
    quint32 offset;                // byte offset in the key
};

struct KeyDecl
{
    const char *name;
    const char *fullName;
    quint32 index;                 // position in MetaSpec::keyDecls; key-type byte is index + 1
    bool extensible;
    bool variableSize;             // last field is a flex-string
    const KeyField *fields;
    quint32 nFields;
    quint32 fullSize;              // bytes up to the end of the last fixed-size field
    const KeyDecl *const *subKeys;
    quint32 nSubKeys;
    const ValueType *valueType;    // used when no enum field decides; may be null
};

// One member of a value type or of one of its nested records. A scalar member
// has `type` set; a member whose elements are nested records has `record`
// set instead, and `firstChild` is the index of the record's first member.
struct ValueField
{
    quint32 group;                 // 0: member of the value; else index of its record's first member
    Name name;
    quint32 count;                 // 1 single, N > 1 fixed array, 0 variable-length list
    quint32 offset;                // informational packed layout
    quint32 elementSize;           // informational packed layout
    const DeclType *type;
    const ValueAccessor *record;
    quint32 firstChild;
    quint32 flag;
};

// A seven-word record descriptor carried as schema description only.
struct RecordDescriptor
{
    quint32 words[7];
};

struct ValueType
{
    Name name;
    quint32 descriptionCountA;     // carried as schema description only
    quint32 descriptionCountB;     // carried as schema description only
    const ValueField *fields;      // the value's members, then each nested record's run
    quint32 nFields;
    const ValueAccessor *accessor;
    Value *(*create)();
    void (*destroy)(Value *);
    const RecordDescriptor *records;
    quint32 nRecords;
};

struct MetaSpec
{
    const char *version;
    const KeyDecl *const *keyDecls;
    quint32 nKeyDecls;
    const KeyDecl *const *rootKeyDecls;
    quint32 nRootKeyDecls;
    const ValueType *const *valueTypes;
    quint32 nValueTypes;
    const DeclType *const *declTypes;
    quint32 nDeclTypes;
    const DeclType *const *dynamicIdTypes;
    quint32 nDynamicIdTypes;
    const DeclType *keyType;
};

// Returns the schema record iff `version` is exactly "1.0", else null.
const MetaSpec *getMetaSpec(const QString &version);

// Returns the declaration among `candidates` whose key-type byte is
// `keyTypeByte` (index + 1), or null iff there is none (always for 0).
const KeyDecl *keyDeclForTypeByte(const KeyDecl *const *candidates, quint32 nCandidates,
                                  quint64 keyTypeByte);

// Returns element `index` of the schema's declarations, or null iff out of range.
const KeyDecl *keyDeclAt(const MetaSpec *metaSpec, quint32 index);

// Returns the value of a constant field: its fixed declaration's index + 1.
// REQUIRES: field.fixedDecl != nullptr.
inline quint64 constantValue(const KeyField &field) { return quint64(field.fixedDecl->index) + 1; }

// Returns true iff `type` is an enumeration.
inline bool isEnum(const DeclType *type) { return type && type->nEnumValues > 0; }

// Returns true iff values of `type` are dynamic ids handed out by a store.
inline bool isDynamicId(const DeclType *type) { return type && type->dynamicIdSlot != 0; }

// Returns the value type of a key of `decl` whose first `nSetFields` fields
// hold `fieldValues` (the stored numbers; only enum fields are looked at).
// The last set enum field that decides wins: its value's override when the
// value is in range and has one, else its enumeration's default; fields
// without either are passed over. Falls back to `decl->valueType`.
// Returns null for a null declaration.
const ValueType *valueTypeOf(const KeyDecl *decl, const quint64 *fieldValues, quint32 nSetFields);

// A consecutive run of members in a value type's flat `fields` array.
struct MemberRun
{
    const ValueField *first;
    quint32 count;
    const ValueField &operator[](quint32 member) const { return first[member]; }
};

// Returns the members of the value itself: the leading run of group 0.
MemberRun valueMembers(const ValueType *valueType);

// Returns the members of the nested record whose elements `recordMember`
// holds: the run starting at its `firstChild` with that group (empty when
// the member is scalar or the run is missing).
MemberRun recordMembers(const ValueType *valueType, const ValueField &recordMember);

} // namespace spec
