// The keys of schema 1.0 in one place: the numbers of the fields that code
// builds and takes apart, the builders of the keys it asks for, and the
// declarations of each object category, and the readers and writers of
// fields in key bytes for code that walks many keys of one declaration and
// cannot afford a KeyEditor per key. Field 0 of every key is its key-type
// byte, so the numbers start at 1; ids, property and language arguments are
// what the fields hold (an enum field its position + 1, 0 for none).
//
// Invariant: each number is the position of that field in every key
// declaration the comment beside it names (the tables in spec_v1_0.cpp).
#pragma once

#include "enums_v1_0.h"
#include "spec.h"
#include "spec_v1_0.h"

#include <QByteArray>
#include <QString>

#include <array>

namespace spec {
namespace v1_0 {

// Class keys of the object categories with types: "type".
constexpr unsigned classTypeField = 1;
// Object property keys and letter "metadata": "object-id" (or "letter-id"),
// "property-id", "language-id".
// Every key idPrefix serves starts with its id in this field.
constexpr unsigned objectIdField = 1;
constexpr unsigned propertyField = 2;
constexpr unsigned languageField = 3;
// "text-book": "object-number".
constexpr unsigned bookNumberField = 1;
// "text-letter": "book-id", "object-number".
constexpr unsigned letterBookIdField = 1;
constexpr unsigned letterNumberField = 2;
// Every letter key below the letter itself: "letter-id".
constexpr unsigned letterIdField = 1;
// "text-comment": "object-id" of the annotation; its "language-id" is languageField.
constexpr unsigned commentIdField = 2;
// "text-translation": "language-id".
constexpr unsigned translationLanguageField = 2;

// The keys of one object category: the class key (type, name) that holds
// an object's id, and the property keys of its objects.
struct ObjectKeys
{
    const KeyDecl *classDecl;
    const KeyDecl *objectDecl;
    const DeclType *typeEnum;       // null: the category has no types
    const DeclType *propertyEnum;
};

extern const ObjectKeys personKeys;
extern const ObjectKeys locationKeys;
extern const ObjectKeys bibliographyKeys;
extern const ObjectKeys philCommentKeys;
extern const ObjectKeys histCommentKeys;
extern const ObjectKeys introKeys;
// The six categories in the order the directory store loads them.
extern const std::array<const ObjectKeys *, 6> objectCategories;

// Return the category whose class (or object) keys `decl` declares, or null.
const ObjectKeys *categoryOfClass(const KeyDecl *decl);
const ObjectKeys *categoryOfObject(const KeyDecl *decl);

// The class key of the object `name` of `category`; `type` is the
// type's position, -1 for a category without types.
QByteArray classKey(const ObjectKeys &category, int type, const QString &name);
// The prefix of the class keys of `category` of the type at position `type`.
QByteArray classTypePrefix(const ObjectKeys &category, int type);
// A property of the object `id` (or of the letter `id`'s metadata with
// keyDecl_TextMetadata).
QByteArray propertyKey(const KeyDecl *objectDecl, quint64 id, quint64 property, quint64 language);
// The prefix of every key of `decl` whose first field holds `id`: an
// object's properties, a letter's metadata, translations or comments.
QByteArray idPrefix(const KeyDecl *decl, quint64 id);
QByteArray bookKey(quint64 number);
QByteArray letterKey(quint64 bookId, quint64 number);
// The prefix of the letters of the book `bookId`.
QByteArray bookLettersPrefix(quint64 bookId);
QByteArray contentKey(quint64 letter);
QByteArray translationKey(quint64 letter, quint64 language);
QByteArray commentKey(quint64 letter, quint64 annotation, quint64 language);
// The prefix of the comment texts of one annotation.
QByteArray annotationPrefix(quint64 letter, quint64 annotation);

// The prefix every key of `decl` starts with: its constant fields.
QByteArray declPrefix(const KeyDecl *decl);

// Returns the size of a key of `decl` that ends after `field`.
// REQUIRES: field < decl->nFields; the field has a fixed size.
inline int keySizeThrough(const KeyDecl *decl, unsigned field)
{
    const KeyField &f = decl->fields[field];
    return int(f.offset + f.type->size);
}

// Returns the number the integer field `field` holds in `key`, a key of
// `decl`: big-endian, as KeyEditor writes it.
// REQUIRES: key.size() >= keySizeThrough(decl, field); an integer field.
inline quint64 fieldNumber(const QByteArray &key, const KeyDecl *decl, unsigned field)
{
    const KeyField &f = decl->fields[field];
    const auto *in = reinterpret_cast<const unsigned char *>(key.constData()) + f.offset;
    quint64 value = 0;
    for (unsigned i = 0; i < f.type->size; ++i)
        value = (value << 8) | in[i];
    return value;
}

// Writes the low bytes of `value` into the integer field `field` of `key`, a
// key of `decl`, in place: the size and every other field stay.
// REQUIRES: the key's size >= keySizeThrough(decl, field); an integer field.
inline void setFieldNumber(char *key, const KeyDecl *decl, unsigned field, quint64 value)
{
    const KeyField &f = decl->fields[field];
    auto *out = reinterpret_cast<unsigned char *>(key) + f.offset;
    for (unsigned i = f.type->size; i-- > 0; value >>= 8)
        out[i] = static_cast<unsigned char>(value & 0xff);
}

inline void setFieldNumber(QByteArray &key, const KeyDecl *decl, unsigned field, quint64 value)
{
    setFieldNumber(key.data(), decl, field, value);
}

} // namespace v1_0
} // namespace spec
