// The code-side enumerations of schema 1.0 and their conversions to and from
// key numbers and identifiers. Each enumeration lists the values of one
// declared enumeration in the same order, numbered from 0; in key bytes value
// v is stored as v + 1 and 0 means no value. `EnumDeclType<E>` maps each code
// enumeration to its declared type, which the typed key accessors compare
// with a field's type.
#pragma once

#include "spec.h"
#include "spec_v1_0.h"

#include <QString>

namespace spec {

// Returns the position of the enum value stored as `keyValue` in a field of
// `type`. Throws SpecException for 0 (null) and for numbers above the
// enumeration's size.
quint64 enumPosition(const DeclType *type, quint64 keyValue);

// Returns the identifier of the value at `position` of `type`.
// Throws SpecException "no such value for enum" unless 0 <= position < size.
const char *enumIdAt(const DeclType *type, qint64 position);

namespace v1_0 {

enum LanguageId : int { LanguageId_en, LanguageId_de };
enum LocationType : int { LocationType_place, LocationType_region };
enum BibliographyType : int { BibliographyType_sources, BibliographyType_literature };
enum HistCommentType : int {
    HistCommentType_event,
    HistCommentType_ethnicGroup,
    HistCommentType_socialGroup,
    HistCommentType_religiousGroup,
    HistCommentType_functionalGroup,
    HistCommentType_professionalGroup,
    HistCommentType_misc,
};
enum TextPropertyId : int {
    TextPropertyId_summary,
    TextPropertyId_date,
    TextPropertyId_dateComment,
    TextPropertyId_sender,
    TextPropertyId_addressee,
    TextPropertyId_topic,
    TextPropertyId_otherPersons,
    TextPropertyId_ethnicGroups,
    TextPropertyId_socialGroups,
    TextPropertyId_religiousGroups,
    TextPropertyId_functionalGroups,
    TextPropertyId_professionalGroups,
    TextPropertyId_place,
    TextPropertyId_region,
    TextPropertyId_textType,
    TextPropertyId_formalPeculiarities,
};
enum OptionPunc : int { OptionPunc_unset, OptionPunc_include, OptionPunc_exclude };
enum AnnotatedType : int {
    AnnotatedType_histComment,
    AnnotatedType_philComment,
    AnnotatedType_personRef,
    AnnotatedType_locationRef,
    AnnotatedType_paragraphRef,
};

template <typename E> struct EnumDeclType;
template <> struct EnumDeclType<LanguageId> { static constexpr const DeclType *type = &declType_LanguageId; };
template <> struct EnumDeclType<LocationType> { static constexpr const DeclType *type = &declType_LocationType; };
template <> struct EnumDeclType<BibliographyType> { static constexpr const DeclType *type = &declType_BibliographyType; };
template <> struct EnumDeclType<HistCommentType> { static constexpr const DeclType *type = &declType_HistCommentType; };
template <> struct EnumDeclType<TextPropertyId> { static constexpr const DeclType *type = &declType_TextPropertyId; };
template <> struct EnumDeclType<OptionPunc> { static constexpr const DeclType *type = &declType_OptionPunc; };
template <> struct EnumDeclType<AnnotatedType> { static constexpr const DeclType *type = &declType_AnnotatedType; };

// Returns the key number of a language identifier: 1 for "en", 2 for "de",
// 0 for anything else (exact, case-sensitive).
quint64 languageIdKeyValue(const QString &id);

// Returns the number a key field holds for `language`.
constexpr quint64 languageKeyValue(LanguageId language) { return quint64(language) + 1; }

// Returns the language stored as `keyValue`. Throws SpecException for 0 and
// for numbers above 2.
LanguageId toLanguageId(quint64 keyValue);

// Returns the identifier of `value`. Throws SpecException "no such value for
// enum" for a number outside the enumeration.
template <typename E>
const char *enumId(E value)
{
    return enumIdAt(EnumDeclType<E>::type, qint64(value));
}

} // namespace v1_0
} // namespace spec

// The namespace of the schema the application works with.
namespace curspec = spec::v1_0;
