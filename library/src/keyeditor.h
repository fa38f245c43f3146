// KeyEditor: the key object. A key is a short byte string laid out by one key
// declaration: field 0 is the key-type byte (declaration index + 1), integer
// fields follow big-endian at fixed offsets (so byte order is numeric order),
// enum fields hold position + 1 (0 = null), and a trailing flex-string holds
// UTF-8 to the end of the key. A key holding only its first k fields is the
// prefix of every complete key that starts with them.
//
// Invariants: `_decl` null implies `_set` == 0; `_set` <= `_decl->nFields`;
// the bytes hold every set field (a flex-string may hold no byte).
// A KeyEditor is a small value, copied freely; its bytes are implicitly shared.
//
// Byte-level field access throws `Exception`; the key operations throw
// `KeyException`; enum conversions in the typed accessors throw `SpecException`.
#pragma once

#include "enums_v1_0.h"
#include "exception.h"
#include "spec.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

class KeyEditor
{
public:
    // A null key without schema.
    KeyEditor() = default;
    // The key that `bytes` encode in `metaSpec`; empty bytes give a null key.
    // Throws KeyException when the bytes do not read as a key, or when
    // `metaSpec` is null.
    KeyEditor(const spec::MetaSpec *metaSpec, const QByteArray &bytes);
    // A key of `decl` holding only its constant fields, without schema (it
    // cannot paste). A null `decl` gives a null key.
    explicit KeyEditor(const spec::KeyDecl *decl);

    // --- Byte-level field access (throw Exception) ---

    // Writes the low `type->size` bytes of `value` big-endian at `offset`,
    // growing the key with zero bytes first when it is too short.
    void setInteger(unsigned offset, const spec::DeclType *type, quint64 value);
    // Returns the big-endian number of `type->size` bytes at `offset`.
    static quint64 getInteger(const QByteArray &key, unsigned offset, const spec::DeclType *type);
    // Makes the key exactly `offset` bytes long and appends the UTF-8 of `text`.
    void setStringAt(unsigned offset, const spec::DeclType *type, const QString &text);
    // Returns the UTF-8 text from `offset` to the end of the key or its first NUL.
    static QString getStringAt(const QByteArray &key, unsigned offset, const spec::DeclType *type);
    // Integer fields become 0; a flex-string ends the key at `offset`.
    void clearAt(unsigned offset, const spec::DeclType *type);
    // Prints one field's value as the key dump shows it.
    static void printValueAt(const QByteArray &key, unsigned offset, const spec::DeclType *type);
    static void printValueAt(FILE *out, const QByteArray &key, unsigned offset, const spec::DeclType *type);
    void resizeZeroed(int size);
    void growTo(int size);
    void shrinkTo(int size);

    // --- Whole-key operations (throw KeyException) ---

    // Replaces the key from `field` on by `bytes`, read field by field. A paste
    // at field 0 makes the key exactly the key the bytes encode. Empty bytes
    // past the set fields count as set only the fields the key's bytes hold.
    // A paste that throws leaves the key as it was.
    void paste(unsigned field, const QByteArray &bytes);
    void setBytes(const QByteArray &bytes) { paste(0, bytes); }
    void assign(const QByteArray &bytes) { paste(0, bytes); }
    // Adds the fields that `bytes` encode after the set fields.
    void append(const QByteArray &bytes) { paste(_set, bytes); }
    // Returns the bytes of `count` fields starting at `field`.
    QByteArray cut(unsigned field, unsigned count) const;
    // Makes the key a key of `decl` holding its constant fields only.
    void setDecl(const spec::KeyDecl *decl, bool keepData);
    // Cuts the key at the offset of `field`.
    void truncate(unsigned field);

    // --- Field access (throw KeyException, or Exception from the byte level) ---

    void setUInt(unsigned field, quint64 value);
    void setSInt(unsigned field, qint64 value);
    void setString(unsigned field, const QString &text);
    void clearField(unsigned field);
    quint64 getUInt(unsigned field) const;
    qint64 getSInt(unsigned field) const;
    QString getString(unsigned field) const;
    const spec::DeclType *fieldType(unsigned field) const;
    unsigned fragmentOffset(unsigned field) const;
    unsigned fragmentSize(unsigned field) const;
    // Returns the field's name, or a null string iff there is no such field.
    QString fieldName(unsigned field) const;
    bool isFixedField(unsigned field) const;
    bool isDynamicIdField(unsigned field) const;

    // --- Text forms ---

    // Returns the value of a set field as text (enum id or label, decimal
    // number, or the string); a null string for a field that is not set.
    QString fieldText(unsigned field, bool useLabel) const;
    // Sets a field from text: a decimal number, an enum identifier or a
    // string. Does nothing for a missing or constant field.
    void setFromText(unsigned field, const QString &text);

    // --- Queries ---

    QByteArray bytes() const { return _bytes; }
    const char *constData() const { return _bytes.constData(); }
    int size() const { return _bytes.size(); }
    const spec::KeyDecl *decl() const { return _decl; }
    QString typeName() const;
    unsigned fixedFieldCount() const { return _fixed; }
    unsigned setFieldCount() const { return _set; }
    // Returns the value type the declaration and the set enum fields select.
    const spec::ValueType *valueType() const;
    bool isNull() const { return !_decl; }
    bool isFull() const { return !_decl || _set == _decl->nFields; }
    bool isExtensible() const { return !_decl || _decl->extensible; }
    bool isComplete() const { return _decl && !_decl->extensible && _set == _decl->nFields; }
    bool isCompleteAndValid() const;
    // Returns true iff every set enum field holds a value (or 0 when `allowNull`).
    bool isValid(bool allowNull) const;
    bool hasNullEnum() const;

    // Prints the key, its fields and a hex dump, each line starting with `prefix`.
    void dump(const QString &prefix) const;
    void dumpTo(FILE *out, const QString &prefix) const;

    // --- Typed access: each first checks that the key is of `decl` ---

    // The object name of a class key (its last field).
    QString typedGetString(const spec::KeyDecl *decl) const;
    void typedSetString(const spec::KeyDecl *decl, const QString &text);
    quint64 typedGetUInt(const spec::KeyDecl *decl, unsigned field) const;
    void typedSetUInt(const spec::KeyDecl *decl, unsigned field, quint64 value);

    template <typename E>
    E typedGetEnum(const spec::KeyDecl *decl, unsigned field) const
    {
        checkTypedEnum(decl, field, spec::v1_0::EnumDeclType<E>::type);
        return E(spec::enumPosition(spec::v1_0::EnumDeclType<E>::type, getUInt(field)));
    }

    // Stores `value` + 1; the value -1 stores null.
    template <typename E>
    void typedSetEnum(const spec::KeyDecl *decl, unsigned field, E value)
    {
        checkTypedEnum(decl, field, spec::v1_0::EnumDeclType<E>::type);
        setUInt(field, quint64(qint64(value) + 1));
    }

private:
    const spec::KeyField *field(unsigned index) const;
    // Returns the number of leading fields whose bytes the key holds.
    unsigned heldFieldCount() const;
    void raiseSetCount(unsigned field);
    void checkTypedDecl(const spec::KeyDecl *decl) const;
    void checkTypedEnum(const spec::KeyDecl *decl, unsigned field, const spec::DeclType *enumType) const;
    void clearDecl();

    QByteArray _bytes;
    const spec::MetaSpec *_spec = nullptr;
    const spec::KeyDecl *_decl = nullptr;
    unsigned _fixed = 0;
    unsigned _set = 0;
};
