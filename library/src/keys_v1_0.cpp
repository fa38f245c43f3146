#include "keys_v1_0.h"

#include "keyeditor.h"

namespace spec {
namespace v1_0 {

const ObjectKeys personKeys = {&keyDecl_PersonClass, &keyDecl_PersonObject, nullptr, &declType_PersonPropertyId};
const ObjectKeys locationKeys = {&keyDecl_LocationClass, &keyDecl_LocationObject, &declType_LocationType,
                                 &declType_LocationPropertyId};
const ObjectKeys bibliographyKeys = {&keyDecl_BibliographyClass, &keyDecl_BibliographyObject,
                                     &declType_BibliographyType, &declType_BibliographyPropertyId};
const ObjectKeys philCommentKeys = {&keyDecl_PhilCommentClass, &keyDecl_PhilCommentObject, nullptr,
                                    &declType_CommentPropertyId};
const ObjectKeys histCommentKeys = {&keyDecl_HistCommentClass, &keyDecl_HistCommentObject, &declType_HistCommentType,
                                    &declType_CommentPropertyId};
const ObjectKeys introKeys = {&keyDecl_IntroClass, &keyDecl_IntroObject, nullptr, &declType_IntroPropertyId};

const std::array<const ObjectKeys *, 6> objectCategories = {&personKeys,      &locationKeys,    &bibliographyKeys,
                                                            &philCommentKeys, &histCommentKeys, &introKeys};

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

QByteArray classKey(const ObjectKeys &category, int type, const QString &name)
{
    KeyEditor key(category.classDecl);
    if (type >= 0)
        key.setUInt(classTypeField, quint64(type) + 1);
    key.setString(category.classDecl->nFields - 1, name);
    return key.bytes();
}

QByteArray classTypePrefix(const ObjectKeys &category, int type)
{
    KeyEditor key(category.classDecl);
    key.setUInt(classTypeField, quint64(type) + 1);
    return key.bytes();
}

QByteArray propertyKey(const KeyDecl *objectDecl, quint64 id, quint64 property, quint64 language)
{
    KeyEditor key(objectDecl);
    key.setUInt(objectIdField, id);
    key.setUInt(propertyField, property);
    key.setUInt(languageField, language);
    return key.bytes();
}

QByteArray idPrefix(const KeyDecl *decl, quint64 id)
{
    KeyEditor key(decl);
    key.setUInt(objectIdField, id);   // the id field of each of them
    return key.bytes();
}

QByteArray bookKey(quint64 number)
{
    KeyEditor key(&keyDecl_TextBook);
    key.setUInt(bookNumberField, number);
    return key.bytes();
}

QByteArray letterKey(quint64 bookId, quint64 number)
{
    KeyEditor key(&keyDecl_TextLetter);
    key.setUInt(letterBookIdField, bookId);
    key.setUInt(letterNumberField, number);
    return key.bytes();
}

QByteArray bookLettersPrefix(quint64 bookId)
{
    KeyEditor key(&keyDecl_TextLetter);
    key.setUInt(letterBookIdField, bookId);
    return key.bytes();
}

QByteArray contentKey(quint64 letter) { return idPrefix(&keyDecl_TextContent, letter); }

QByteArray translationKey(quint64 letter, quint64 language)
{
    KeyEditor key(&keyDecl_TextTranslation);
    key.setUInt(letterIdField, letter);
    key.setUInt(translationLanguageField, language);
    return key.bytes();
}

QByteArray commentKey(quint64 letter, quint64 annotation, quint64 language)
{
    KeyEditor key(&keyDecl_TextComment);
    key.setUInt(letterIdField, letter);
    key.setUInt(commentIdField, annotation);
    key.setUInt(languageField, language);
    return key.bytes();
}

QByteArray annotationPrefix(quint64 letter, quint64 annotation)
{
    KeyEditor key(&keyDecl_TextComment);
    key.setUInt(letterIdField, letter);
    key.setUInt(commentIdField, annotation);
    return key.bytes();
}

} // namespace v1_0
} // namespace spec
