/*
 * Builds key bytes by starting a KeyEditor on one declaration, which fills in the constant fields,
 * writing numbers into the fields that follow and returning the bytes. keyWith does this for the
 * builders that set only numbers; classKey drives the editor itself because its last field is
 * text. Setting just the leading fields gives a prefix that selects a run of keys. The category
 * tables tie each class declaration to its object declaration and serve the two lookups.
 */
#include "keys_v1_0.h"

#include "keyeditor.h"

#include <initializer_list>
#include <utility>

namespace spec {
namespace v1_0 {

const ObjectKeys personKeys = {&keyDecl_PersonClass, &keyDecl_PersonObject, nullptr, &declType_PersonPropertyId};
const ObjectKeys locationKeys = {&keyDecl_LocationClass, &keyDecl_LocationObject, &declType_LocationType,
                                 &declType_LocationPropertyId};
const ObjectKeys bibliographyKeys = {&keyDecl_BibliographyClass, &keyDecl_BibliographyObject,
                                     &declType_BibliographyType, &declType_BibliographyPropertyId};
// Shares its property enum with histCommentKeys, so that enum alone does not tell the two comment
// categories apart; the declarations do.
const ObjectKeys philCommentKeys = {&keyDecl_PhilCommentClass, &keyDecl_PhilCommentObject, nullptr,
                                    &declType_CommentPropertyId};
const ObjectKeys histCommentKeys = {&keyDecl_HistCommentClass, &keyDecl_HistCommentObject, &declType_HistCommentType,
                                    &declType_CommentPropertyId};
const ObjectKeys introKeys = {&keyDecl_IntroClass, &keyDecl_IntroObject, nullptr, &declType_IntroPropertyId};

// The lookups below search only this array: a new category must be entered here, and the size
// raised in the header too, or its keys are reported as belonging to none.
const std::array<const ObjectKeys *, 6> objectCategories = {&personKeys,      &locationKeys,    &bibliographyKeys,
                                                            &philCommentKeys, &histCommentKeys, &introKeys};

// Compares addresses, not contents, so a copy of a declaration is not found. An object declaration
// gives null here.
const ObjectKeys *categoryOfClass(const KeyDecl *decl)
{
    for (const ObjectKeys *category : objectCategories) {
        if (decl == category->classDecl)
            return category;
    }
    return nullptr;
}

const ObjectKeys *categoryOfObject(const KeyDecl *decl)
{
    for (const ObjectKeys *category : objectCategories) {
        if (decl == category->objectDecl)
            return category;
    }
    return nullptr;
}

namespace {

// The key of `decl` holding each value in the field given with it.
QByteArray keyWith(const KeyDecl *decl, std::initializer_list<std::pair<unsigned, quint64>> fields)
{
    // Callers list the fields in ascending order, without gaps, so the bytes end after the last
    // field listed.
    KeyEditor key(decl);
    for (const auto &field : fields)
        key.setUInt(field.first, field.second);
    return key.bytes();
}

} // namespace

QByteArray classKey(const ObjectKeys &category, int type, const QString &name)
{
    KeyEditor key(category.classDecl);
    // The field holds position + 1, so position 0 is stored as 1 and 0 stays free for null. With
    // -1 nothing is written, as field 1 is then not a type.
    if (type >= 0)
        key.setUInt(classTypeField, quint64(type) + 1);
    // Counting from the end finds the name with or without a type field: index 2 of three fields,
    // index 1 of two.
    key.setString(category.classDecl->nFields - 1, name);
    return key.bytes();
}

QByteArray classTypePrefix(const ObjectKeys &category, int type)
{
    // Needs a real position: -1 would wrap to 0 and select the null type, not all types.
    return keyWith(category.classDecl, {{classTypeField, quint64(type) + 1}});
}

QByteArray propertyKey(const KeyDecl *objectDecl, quint64 id, quint64 property, quint64 language)
{
    return keyWith(objectDecl, {{objectIdField, id}, {propertyField, property}, {languageField, language}});
}

// The id has a fixed width, so the prefix for id 1 does not also match id 12, as decimal text
// would.
QByteArray idPrefix(const KeyDecl *decl, quint64 id) { return keyWith(decl, {{objectIdField, id}}); }

QByteArray bookKey(quint64 number) { return keyWith(&keyDecl_TextBook, {{bookNumberField, number}}); }

QByteArray letterKey(quint64 bookId, quint64 number)
{
    // The book comes before the number, so a book's letters lie together, in numeric order.
    return keyWith(&keyDecl_TextLetter, {{letterBookIdField, bookId}, {letterNumberField, number}});
}

QByteArray bookLettersPrefix(quint64 bookId) { return keyWith(&keyDecl_TextLetter, {{letterBookIdField, bookId}}); }

QByteArray contentKey(quint64 letter) { return idPrefix(&keyDecl_TextContent, letter); }

QByteArray translationKey(quint64 letter, quint64 language)
{
    // The language is field 2 here but field 3 in comment keys, hence the separate constant.
    return keyWith(&keyDecl_TextTranslation, {{letterIdField, letter}, {translationLanguageField, language}});
}

QByteArray commentKey(quint64 letter, quint64 annotation, quint64 language)
{
    return keyWith(&keyDecl_TextComment, {{letterIdField, letter}, {commentIdField, annotation}, {languageField, language}});
}

QByteArray annotationPrefix(quint64 letter, quint64 annotation)
{
    // Leaves the language out, so the prefix covers the annotation's texts in every language.
    return keyWith(&keyDecl_TextComment, {{letterIdField, letter}, {commentIdField, annotation}});
}

QByteArray declPrefix(const KeyDecl *decl) { return KeyEditor(decl).bytes(); }

} // namespace v1_0
} // namespace spec
