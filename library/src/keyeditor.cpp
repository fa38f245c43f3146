/*
 * Edits a key held as raw bytes together with the declaration that says which fields those bytes
 * carry and a count of the leading fields that are set. paste works all of this out from bytes,
 * while setDecl starts from a declaration and the field setters fill in the rest. The methods that
 * take a field index look the field up, check it and hand its offset and type to the byte-level
 * functions. The typed accessors first check that the key has the declaration they were made for.
 */
#include "keyeditor.h"

#include "hexdump.h"
#include "utf8text.h"

#include <QVarLengthArray>

#include <cstring>

using spec::DeclType;
using spec::KeyDecl;
using spec::KeyField;
using spec::TypeKind;

namespace {

// Used by the key-level operations. failBytes below throws the base class instead, so a handler
// for KeyException does not catch byte-level failures.
[[noreturn]] void fail(const char *message) { throw KeyException(QString::fromLatin1(message)); }

[[noreturn]] void failBytes(const char *message) { throw Exception(QString::fromLatin1(message)); }

bool isInteger(const DeclType *type) { return spec::isIntegerKind(type->kind); }

bool isFlexString(const DeclType *type) { return type->kind == TypeKind::FlexString; }

// Returns true iff an enum field holding `v` is in range: 1..n, or 0 when `allowNull`.
bool enumValueValid(const DeclType *type, quint64 v, bool allowNull)
{
    return v <= type->nEnumValues && (v != 0 || allowNull);
}

const unsigned char *udata(const QByteArray &bytes)
{
    // Plain char may be signed, and a byte such as 0xff would then widen to a negative number;
    // read as unsigned it stays 255.
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

} // namespace

KeyEditor::KeyEditor(const spec::MetaSpec *metaSpec, const QByteArray &bytes)
    : _spec(metaSpec)
{
    // Field 0 makes paste read a whole key from the root declarations; empty bytes give a null
    // key.
    paste(0, bytes);
}

KeyEditor::KeyEditor(const KeyDecl *decl)
{
    // Room for every fixed-size field at once: a key built field by field
    // would otherwise be reallocated for each.
    if (decl)
        _bytes.reserve(int(decl->fullSize));
    setDecl(decl, false);
}

// ---------------------------------------------------------------------------
// Byte level

void KeyEditor::setInteger(unsigned offset, const DeclType *type, quint64 value)
{
    // Growing fills any gap with zeros, so a field can be written before the ones in front of it.
    growTo(int(offset + type->size));
    if (!isInteger(type))
        failBytes("cannot set integer value on non-integer field");
    auto *out = reinterpret_cast<unsigned char *>(_bytes.data()) + offset;
    // Filling from the last byte backwards stores the most significant byte first, so that byte
    // order equals numeric order: 0x0102 in two bytes becomes 01 02. Bits that do not fit are
    // dropped.
    for (unsigned i = type->size; i-- > 0; value >>= 8)
        out[i] = static_cast<unsigned char>(value & 0xff);
}

quint64 KeyEditor::getInteger(const QByteArray &key, unsigned offset, const DeclType *type)
{
    // The sum is taken in 64 bits so that a large offset cannot wrap around and pass the check.
    if (quint64(key.size()) < quint64(offset) + type->size)
        failBytes("cannot get integer value: key too small");
    if (!isInteger(type))
        failBytes("cannot get integer value from non-integer field");
    const unsigned char *in = udata(key) + offset;
    quint64 value = 0;
    // Mirrors setInteger: the bytes 01 02 give 1, then (1 << 8) | 2 = 258.
    for (unsigned i = 0; i < type->size; ++i)
        value = (value << 8) | in[i];
    return value;
}

void KeyEditor::setStringAt(unsigned offset, const DeclType *type, const QString &text)
{
    if (!isFlexString(type))
        failBytes("cannot set string value on non-string field");
    // Brings the key to exactly `offset` bytes, cutting or zero-filling, so the new text replaces
    // the old string and everything behind it. The text gets no terminator; the end of the key
    // ends it.
    resizeZeroed(int(offset));
    _bytes.append(text.toUtf8());
}

QString KeyEditor::getStringAt(const QByteArray &key, unsigned offset, const DeclType *type)
{
    // An offset equal to the size passes: it is a string field that has no bytes yet.
    if (quint64(key.size()) < offset)
        failBytes("cannot get string value: key too small");
    if (!isFlexString(type))
        failBytes("cannot get string value on non-string field");
    const char *begin = key.constData() + offset;
    const int available = key.size() - int(offset);
    // The string runs to the end of the key unless a zero byte comes first: 'a', 'b', 0, 'c' gives
    // length 2.
    const void *nul = std::memchr(begin, 0, size_t(available));
    const int length = nul ? int(static_cast<const char *>(nul) - begin) : available;
    return utf8Text(begin, length);
}

// Writes zero, which is null for an enum, or an empty string. Clearing a string also ends the key
// at its offset.
void KeyEditor::clearAt(unsigned offset, const DeclType *type)
{
    if (isInteger(type))
        setInteger(offset, type, 0);
    else if (isFlexString(type))
        setStringAt(offset, type, QString());
    else
        failBytes("cannot set clear value for unknown field type");
}

void KeyEditor::printValueAt(const QByteArray &key, unsigned offset, const DeclType *type)
{
    printValueAt(stdout, key, offset, type);
}

void KeyEditor::printValueAt(FILE *out, const QByteArray &key, unsigned offset, const DeclType *type)
{
    if (isInteger(type)) {
        const quint64 v = getInteger(key, offset, type);
        std::fprintf(out, "%llu (0x%llx)", static_cast<unsigned long long>(v), static_cast<unsigned long long>(v));
        if (!spec::isEnum(type))
            return;
        // Value v sits at enumValues[v - 1], so both bounds are tested before the lookup. Numbers
        // without an entry are printed rather than thrown, which lets a dump show an invalid key.
        if (v == 0)
            std::fputs(" (enum: null)", out);
        else if (v > type->nEnumValues)
            std::fputs(" (enum: out of range)", out);
        else
            std::fprintf(out, " (enum=%s)", type->enumValues[v - 1].id);
    } else if (isFlexString(type)) {
        std::fprintf(out, "'%s'", getStringAt(key, offset, type).toLocal8Bit().constData());
    } else {
        std::fputs("(unknown type)", out);
    }
}

void KeyEditor::resizeZeroed(int size)
{
    const int old = _bytes.size();
    _bytes.resize(size);
    // QByteArray::resize leaves added bytes uninitialised, and keys are compared byte by byte, so
    // the new part must be given a definite value.
    if (size > old)
        std::memset(_bytes.data() + old, 0, size_t(size - old));
}

// Never shortens the key, so rewriting an early field leaves the bytes of later fields in place.
void KeyEditor::growTo(int size)
{
    if (_bytes.size() < size)
        resizeZeroed(size);
}

void KeyEditor::shrinkTo(int size)
{
    if (_bytes.size() > size)
        _bytes.truncate(size);
}

// ---------------------------------------------------------------------------
// Whole-key operations

void KeyEditor::clearDecl()
{
    // Leaves the bytes alone; paste and setDecl empty them first so that a null key holds none.
    _decl = nullptr;
    _set = 0;
}

// Every check comes before the first change: the fields are read into
// locals, and the key takes them over only once the whole paste has read.
void KeyEditor::paste(unsigned field, const QByteArray &bytes)
{
    // The spec supplies the root declarations and the width of the key-type number, without which
    // no bytes can be interpreted.
    if (!_spec)
        fail("cannot paste key without a valid meta spec");
    // A start equal to the field count means pasting behind the last field, into a sub key, which
    // only an extensible declaration allows. With three fields, 3 may pass but 4 never does.
    if (_decl && field >= _decl->nFields) {
        if (!_decl->extensible)
            fail("cannot paste key: no such field");
        if (field > _decl->nFields)
            fail("cannot paste key: no such (inferrable) field");
    }
    if (!_decl && field != 0)
        fail("cannot paste key: no such (inferrable) field");

    // A paste at field 0 reads a whole key: nothing of the old one survives.
    const bool wholeKey = field == 0;
    if (bytes.isEmpty()) {
        if (wholeKey) {
            _bytes.clear();
            clearDecl();
        } else {
            // The bytes stay as they are. The count rises towards `field`, but not past the fields
            // the bytes really hold, and it never drops: with three fields held and one set,
            // pasting nothing at field 4 gives 3.
            _set = qMax(_set, qMin(field, heldFieldCount()));
        }
        return;
    }

    const KeyDecl *decl = wholeKey ? nullptr : _decl;
    // The candidates are the declarations that the next key-type number may select: the roots for
    // a whole key, otherwise the sub keys of the current declaration.
    const KeyDecl *const *candidates = wholeKey ? _spec->rootKeyDecls : decl->subKeys;
    quint32 nCandidates = wholeKey ? _spec->nRootKeyDecls : decl->nSubKeys;
    bool readKeyType = wholeKey || field == decl->nFields;
    unsigned writeStart = 0;
    if (!wholeKey) {
        const KeyField &last = decl->fields[decl->nFields - 1];
        // Behind the last field there is no entry to take an offset from, so the block starts
        // where that field ends.
        writeStart = readKeyType ? last.offset + last.type->size : decl->fields[field].offset;
    }

    unsigned set = wholeKey ? 0 : _set;
    unsigned f = field;
    unsigned fieldCount = readKeyType ? f : decl->nFields;
    bool endsKey = false;
    int read = 0;
    const int available = bytes.size();
    // Each turn consumes one field. When the fields of the current declaration are used up, the
    // next bytes must be a key-type number, so a single paste can descend through several levels
    // of sub keys. The bytes may stop between two fields, but not inside one.
    while (read < available) {
        int width;
        if (readKeyType || f == fieldCount) {
            width = int(_spec->keyType->size);
            if (available - read < width)
                fail("cannot paste key: corrupted data");
            const quint64 v = getInteger(bytes, unsigned(read), _spec->keyType);
            decl = spec::keyDeclForTypeByte(candidates, nCandidates, v);
            if (!decl)
                fail("cannot paste key: no such key");
            candidates = decl->subKeys;
            nCandidates = decl->nSubKeys;
            // Fields set under the previous declaration say nothing about the new one, so the
            // count starts again at this field.
            set = f;
            // A sub key's field list includes the fields of its parent, so f goes on counting and
            // indexes the new list directly.
            fieldCount = decl->nFields;
            readKeyType = false;
        } else {
            const DeclType *type = decl->fields[f].type;
            // A type of size 0 has no width of its own and takes all that is left, which ends the
            // loop.
            if (type->size == 0) {
                width = available - read;
                endsKey = true;
            } else {
                width = int(type->size);
                if (available - read < width)
                    fail("cannot paste key: corrupted data");
            }
        }
        ++f;
        read += width;
    }

    // The fields are contiguous, so the pasted bytes land as one block at
    // writeStart; a whole key is the given bytes themselves.
    if (wholeKey) {
        _bytes = bytes;
    } else {
        // A pasted string ends the key, so a longer old one is cut back. Fixed-size fields only
        // make room and leave the bytes behind them.
        if (endsKey)
            resizeZeroed(int(writeStart) + read);
        else
            growTo(int(writeStart) + read);
        std::memcpy(_bytes.data() + writeStart, bytes.constData(), size_t(read));
    }
    _decl = decl;
    // A paste into the middle keeps the later fields counted: with five set, pasting fields 1 and
    // 2 ends with f at 3 and the count stays 5. Once a key-type number was read, f is the larger
    // one.
    _set = qMax(set, f);
}

unsigned KeyEditor::heldFieldCount() const
{
    if (!_decl)
        return 0;
    // Counts the leading fields that lie wholly inside the bytes; one of size 0 is held as soon as
    // the key reaches its offset. With offsets 0, 1, 5 and sizes 1, 4, 0, five bytes hold three
    // fields and four bytes hold one.
    unsigned held = 0;
    while (held < _decl->nFields) {
        const KeyField &f = _decl->fields[held];
        if (quint64(f.offset) + f.type->size > quint64(_bytes.size()))
            break;
        ++held;
    }
    return held;
}

QByteArray KeyEditor::cut(unsigned field, unsigned count) const
{
    if (!_decl)
        fail("cannot cut key: key is null");
    // Subtracting after the first test avoids a wrap in field + count. With four fields set and
    // field 3, only counts 0 and 1 pass.
    if (field > _set || count > _set - field)
        fail("cannot cut key: invalid range");
    if (count == 0)
        return QByteArray();
    const KeyField &first = _decl->fields[field];
    const KeyField &last = _decl->fields[field + count - 1];
    const int end = last.type->size == 0 ? _bytes.size() : int(last.offset + last.type->size);
    // Both ends are clamped to the bytes present, so a range reaching past them gives a shorter or
    // empty result.
    const int begin = qMin(int(first.offset), _bytes.size());
    return _bytes.mid(begin, qMin(end, _bytes.size()) - begin);
}

// Switches the key to another declaration, writing its constant fields so that the caller only
// fills in the others. With `keepData` the old bytes survive as long as the constants of both
// declarations agree; at the first difference the key is cut and the rest starts afresh.
void KeyEditor::setDecl(const KeyDecl *decl, bool keepData)
{
    if (!decl) {
        _bytes.clear();
        _fixed = 0;
        clearDecl();
        return;
    }
    bool keeping = keepData && _decl;
    if (!keeping)
        _bytes.clear();
    const KeyDecl *old = _decl;
    _fixed = 0;
    for (unsigned i = 0; i < decl->nFields; ++i) {
        const KeyField &f = decl->fields[i];
        if (!f.fixedDecl)
            continue;
        // Counts up to the last constant field, including variable fields before it: constants at
        // 0 and 2 give 3.
        _fixed = i + 1;
        if (keeping) {
            // `old` is not null here, because keeping requires a declaration. Constants match only
            // at the same index, and then their bytes are left untouched.
            const bool sameConstant = i < old->nFields && old->fields[i].fixedDecl == f.fixedDecl;
            if (sameConstant)
                continue;
            setInteger(f.offset, f.type, spec::constantValue(f));
            // What follows was laid out for the old declaration. Dropping it means that later
            // constants are written into a short key, with zeros in the variable fields between
            // them.
            shrinkTo(int(f.offset + f.type->size));
            keeping = false;
        } else {
            setInteger(f.offset, f.type, spec::constantValue(f));
        }
    }
    // Kept bytes behind the constants are not counted as set. Pasting empty bytes at a later field
    // raises the count over them again.
    _set = _fixed;
    _decl = decl;
}

void KeyEditor::truncate(unsigned field)
{
    if (field < _fixed)
        fail("cannot truncate fixed field");
    if (!_decl || field >= _decl->nFields)
        fail("cannot truncate: no such field");
    // A key read from bytes has no fixed count, yet its key-type byte is
    // still what makes it a key of its declaration.
    if (_decl->fields[field].fixedDecl)
        fail("cannot truncate fixed field");
    shrinkTo(int(_decl->fields[field].offset));
    // The count is only lowered: cutting at a field beyond it must not mark the fields in between
    // as set.
    if (_set > field)
        _set = field;
}

// ---------------------------------------------------------------------------
// Field access

const KeyField *KeyEditor::field(unsigned index) const
{
    // Null answers both a null key and an index out of range; callers turn it into an exception,
    // an empty result or no action.
    if (!_decl || index >= _decl->nFields)
        return nullptr;
    return &_decl->fields[index];
}

void KeyEditor::raiseSetCount(unsigned field)
{
    // Setting a field also counts the ones before it: setting field 3 when one is set gives 4. The
    // skipped fields keep what the bytes hold there, which is zeros where the key had to grow.
    if (_set < field + 1)
        _set = field + 1;
}

void KeyEditor::setUInt(unsigned index, quint64 value)
{
    const KeyField *f = field(index);
    if (!f)
        fail("cannot set uint: no such field");
    if (f->fixedDecl)
        fail("cannot set uint: field is constant for key");
    // Refused before anything is written. 0 passes as null and the size itself as the last value.
    if (spec::isEnum(f->type) && value > f->type->nEnumValues)
        fail("cannot set uint: given value out of range (enum)");
    setInteger(f->offset, f->type, value);
    raiseSetCount(index);
}

void KeyEditor::setSInt(unsigned index, qint64 value)
{
    const KeyField *f = field(index);
    if (!f)
        fail("cannot set sint: no such field");
    if (f->fixedDecl)
        fail("cannot set sint: field is constant for key");
    // A negative number is caught before the cast could turn it into a large unsigned one.
    if (spec::isEnum(f->type) && (value < 0 || quint64(value) > f->type->nEnumValues))
        fail("cannot set sint: given value out of range (enum)");
    setInteger(f->offset, f->type, quint64(value));
    raiseSetCount(index);
}

void KeyEditor::setString(unsigned index, const QString &text)
{
    const KeyField *f = field(index);
    if (!f)
        fail("cannot set string: no such field");
    if (f->fixedDecl)
        fail("cannot set string: field is constant for key");
    if (spec::isEnum(f->type))
        fail("cannot set string: given field is an enum (unimplemented yet)");
    // An integer field that is no enum is turned away by setStringAt, with a plain Exception.
    setStringAt(f->offset, f->type, text);
    raiseSetCount(index);
}

void KeyEditor::clearField(unsigned index)
{
    const KeyField *f = field(index);
    if (!f)
        fail("cannot set string: no such field");
    if (f->fixedDecl)
        fail("cannot set string: field is constant for key");
    clearAt(f->offset, f->type);
    // A cleared field still counts as set, holding null, zero or an empty string; truncate is what
    // makes fields unset.
    raiseSetCount(index);
}

quint64 KeyEditor::getUInt(unsigned index) const
{
    const KeyField *f = field(index);
    if (!f)
        fail("cannot get uint: no such field");
    // Needs only bytes that reach this far, not a field that counts as set; getInteger throws when
    // the key is too short.
    return getInteger(_bytes, f->offset, f->type);
}

qint64 KeyEditor::getSInt(unsigned index) const
{
    const KeyField *f = field(index);
    if (!f)
        fail("cannot get sint: no such field");
    return qint64(getInteger(_bytes, f->offset, f->type));
}

QString KeyEditor::getString(unsigned index) const
{
    const KeyField *f = field(index);
    if (!f)
        fail("cannot get string: no such field");
    if (spec::isEnum(f->type))
        fail("cannot get string: given field is an enum (unimplemented yet)");
    return getStringAt(_bytes, f->offset, f->type);
}

const DeclType *KeyEditor::fieldType(unsigned index) const
{
    const KeyField *f = field(index);
    if (!f)
        fail("cannot get key fragment offset: no such field");
    return f->type;
}

unsigned KeyEditor::fragmentOffset(unsigned index) const
{
    const KeyField *f = field(index);
    if (!f)
        fail("cannot get key fragment offset: no such field");
    return f->offset;
}

unsigned KeyEditor::fragmentSize(unsigned index) const
{
    const KeyField *f = field(index);
    if (!f)
        fail("cannot get key fragment size: no such field");
    if (f->type->size != 0)
        return f->type->size;
    // An open-ended field is as long as the bytes behind its offset. A key that stops before it
    // gives 0, where a plain unsigned subtraction would wrap.
    return _bytes.size() > int(f->offset) ? unsigned(_bytes.size()) - f->offset : 0;
}

QString KeyEditor::fieldName(unsigned index) const
{
    const KeyField *f = field(index);
    return f ? QString::fromLatin1(f->name) : QString();
}

bool KeyEditor::isFixedField(unsigned index) const
{
    const KeyField *f = field(index);
    return f && f->fixedDecl;
}

bool KeyEditor::isDynamicIdField(unsigned index) const
{
    const KeyField *f = field(index);
    return f && spec::isDynamicId(f->type);
}

// ---------------------------------------------------------------------------
// Text forms

QString KeyEditor::fieldText(unsigned index, bool useLabel) const
{
    // Unset fields give a null string here, although the bytes may still hold data for them.
    if (!_decl || index >= _set)
        return QString();
    const KeyField &f = _decl->fields[index];
    if (isFlexString(f.type))
        return getStringAt(_bytes, f.offset, f.type);
    if (!isInteger(f.type))
        return QString();
    const quint64 v = getInteger(_bytes, f.offset, f.type);
    if (!spec::isEnum(f.type))
        return QString::number(v);
    if (v == 0)
        return QStringLiteral("(null)");
    if (v > f.type->nEnumValues)
        return QStringLiteral("(out of range)");
    const spec::EnumValue &e = f.type->enumValues[v - 1];
    // An entry may lack a label or an identifier, so the other one stands in.
    const char *preferred = useLabel ? e.label : e.id;
    const char *fallback = useLabel ? e.id : e.label;
    return QString::fromUtf8(preferred ? preferred : fallback);
}

void KeyEditor::setFromText(unsigned index, const QString &text)
{
    const KeyField *f = field(index);
    // Text never rewrites a constant field: the key-type byte and the
    // declaration would disagree.
    if (!f || f->fixedDecl)
        return;
    if (isInteger(f->type)) {
        bool ok = false;
        // Digits are taken as the key number itself, even for an enum, where 2 means the second
        // value. The size of the enumeration is not checked here; isValid reports a number beyond
        // it.
        quint64 v = text.toULongLong(&ok, 10);
        if (!ok) {
            // Text that is no number, or one too big for 64 bits, becomes 0 unless it is exactly
            // the identifier of an enum value: the second identifier gives 2.
            v = 0;
            if (spec::isEnum(f->type)) {
                const QByteArray utf8 = text.toUtf8();
                for (quint32 i = 0; i < f->type->nEnumValues; ++i) {
                    if (utf8 == f->type->enumValues[i].id) {
                        v = i + 1;
                        break;
                    }
                }
            }
        }
        setInteger(f->offset, f->type, v);
    } else if (isFlexString(f->type)) {
        setStringAt(f->offset, f->type, text);
    } else {
        // Nothing was written, so the set count must not rise.
        return;
    }
    raiseSetCount(index);
}

// ---------------------------------------------------------------------------
// Queries

QString KeyEditor::typeName() const
{
    return _decl ? QString::fromLatin1(_decl->fullName) : QString();
}

const spec::ValueType *KeyEditor::valueType() const
{
    if (!_decl)
        return nullptr;
    QVarLengthArray<quint64, 8> values(static_cast<int>(_set));
    for (unsigned i = 0; i < _set; ++i) {
        const KeyField &f = _decl->fields[i];
        // Only enum fields pass their number to the lookup. Ids and strings go in as 0, so they
        // have no influence on which value type is found.
        values[int(i)] = spec::isEnum(f.type) ? getInteger(_bytes, f.offset, f.type) : 0;
    }
    return spec::valueTypeOf(_decl, values.constData(), _set);
}

bool KeyEditor::isCompleteAndValid() const
{
    if (!isComplete())
        return false;
    for (unsigned i = 0; i < _set; ++i) {
        const KeyField &f = _decl->fields[i];
        // Null enums pass here, as a store accepts them in its keys; only numbers beyond the
        // enumeration fail.
        if (spec::isEnum(f.type) && !enumValueValid(f.type, getInteger(_bytes, f.offset, f.type), true))
            return false;
    }
    return true;
}

bool KeyEditor::isValid(bool allowNull) const
{
    // A null key is valid, and so is a partial one, since only the set fields are looked at.
    if (!_decl)
        return true;
    for (unsigned i = 0; i < _set; ++i) {
        const KeyField &f = _decl->fields[i];
        if (spec::isEnum(f.type) && !enumValueValid(f.type, getInteger(_bytes, f.offset, f.type), allowNull))
            return false;
    }
    return true;
}

bool KeyEditor::hasNullEnum() const
{
    if (!_decl)
        return false;
    for (unsigned i = 0; i < _set; ++i) {
        const KeyField &f = _decl->fields[i];
        // Also finds enum fields that a setter skipped over and that were filled with zeros.
        if (spec::isEnum(f.type) && getInteger(_bytes, f.offset, f.type) == 0)
            return true;
    }
    return false;
}

void KeyEditor::dump(const QString &prefix) const
{
    dumpTo(stdout, prefix);
    std::fflush(stdout);
}

void KeyEditor::dumpTo(FILE *out, const QString &prefix) const
{
    const QByteArray p = prefix.toUtf8();
    if (!_decl) {
        std::fprintf(out, "%sNull key\n", p.constData());
        return;
    }
    // Variadic arguments are not converted to match the format, so the casts give %zu the type it
    // expects.
    std::fprintf(out, "%sKey %s: set=%zu fixed=%zu full-fields=%zu size=%d full-size=%zu\n", p.constData(),
                 _decl->fullName, size_t(_set), size_t(_fixed), size_t(_decl->nFields), _bytes.size(),
                 size_t(_decl->fullSize));
    for (unsigned i = 0; i < _set; ++i) {
        const KeyField &f = _decl->fields[i];
        std::fprintf(out, "%s  [%4zu] %s%s=", p.constData(), size_t(i), f.fixedDecl ? "key_" : "", f.name);
        printValueAt(out, _bytes, f.offset, f.type);
        std::fputs("\n", out);
    }
    std::fprintf(out, "%sHexdump:\n", p.constData());
    printHexDump(out, p, _bytes);
}

// ---------------------------------------------------------------------------
// Typed access

void KeyEditor::checkTypedDecl(const KeyDecl *decl) const
{
    // Declarations are compared by address, so a key that has gone on to a sub key no longer
    // passes as its parent. The null test keeps a null `decl` from matching a null key.
    if (!_decl || _decl != decl)
        fail("field does not belong to current key");
}

void KeyEditor::checkTypedEnum(const KeyDecl *decl, unsigned index, const DeclType *enumType) const
{
    checkTypedDecl(decl);
    const KeyField *f = field(index);
    // Comparing the types by address keeps two enumerations apart even when they have the same
    // size.
    if (!f || f->type != enumType)
        fail("enum does not belong to given field");
}

QString KeyEditor::typedGetString(const KeyDecl *decl) const
{
    checkTypedDecl(decl);
    // A string can only be the last field, because setting one cuts off what lies behind it, so no
    // index is needed. The check above has also shown that `decl` is not null.
    return getString(decl->nFields - 1);
}

void KeyEditor::typedSetString(const KeyDecl *decl, const QString &text)
{
    checkTypedDecl(decl);
    setString(decl->nFields - 1, text);
}

quint64 KeyEditor::typedGetUInt(const KeyDecl *decl, unsigned index) const
{
    checkTypedDecl(decl);
    return getUInt(index);
}

void KeyEditor::typedSetUInt(const KeyDecl *decl, unsigned index, quint64 value)
{
    checkTypedDecl(decl);
    // setUInt still refuses constant fields, bad indexes and enum numbers out of range.
    setUInt(index, value);
}
