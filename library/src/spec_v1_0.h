// The records of schema "1.0", the only schema of the edition: 28 declared
// types, 18 key declarations, 8 value types and the schema record itself.
// Every number here is part of the data format: key bytes depend on the
// declaration indexes, field offsets and enum orders, file and directory
// names on the enum identifiers.
#pragma once

#include "spec.h"

namespace spec {
namespace v1_0 {

extern const MetaSpec metaSpec;

extern const DeclType declType_Boolean;
extern const DeclType declType_U8;
extern const DeclType declType_U16;
extern const DeclType declType_U32;
extern const DeclType declType_U64;
extern const DeclType declType_FlexString;
extern const DeclType declType_KeyReference;
extern const DeclType declType_TypeReference;
extern const DeclType declType_StructReference;
extern const DeclType declType_KeyType;
extern const DeclType declType_IdType;
extern const DeclType declType_LanguageId;
extern const DeclType declType_ObjectId;
extern const DeclType declType_PropertyId;
extern const DeclType declType_ObjectName;
extern const DeclType declType_OptionU8;
extern const DeclType declType_OptionSex;
extern const DeclType declType_OptionPunc;
extern const DeclType declType_AnnotatedType;
extern const DeclType declType_CommentPropertyId;
extern const DeclType declType_PersonPropertyId;
extern const DeclType declType_BibliographyPropertyId;
extern const DeclType declType_BibliographyType;
extern const DeclType declType_LocationPropertyId;
extern const DeclType declType_LocationType;
extern const DeclType declType_HistCommentType;
extern const DeclType declType_TextPropertyId;
extern const DeclType declType_IntroPropertyId;

extern const KeyDecl keyDecl_PersonClass;
extern const KeyDecl keyDecl_PersonObject;
extern const KeyDecl keyDecl_BibliographyClass;
extern const KeyDecl keyDecl_BibliographyObject;
extern const KeyDecl keyDecl_LocationClass;
extern const KeyDecl keyDecl_LocationObject;
extern const KeyDecl keyDecl_PhilCommentClass;
extern const KeyDecl keyDecl_PhilCommentObject;
extern const KeyDecl keyDecl_HistCommentClass;
extern const KeyDecl keyDecl_HistCommentObject;
extern const KeyDecl keyDecl_TextBook;
extern const KeyDecl keyDecl_TextLetter;
extern const KeyDecl keyDecl_TextContent;
extern const KeyDecl keyDecl_TextComment;
extern const KeyDecl keyDecl_TextMetadata;
extern const KeyDecl keyDecl_TextTranslation;
extern const KeyDecl keyDecl_IntroClass;
extern const KeyDecl keyDecl_IntroObject;

extern const ValueType valueType_TextLine;
extern const ValueType valueType_TextMultiline;
extern const ValueType valueType_TextDummy;
extern const ValueType valueType_TextAnnotated;
extern const ValueType valueType_Dummy;
extern const ValueType valueType_Dummy2;
extern const ValueType valueType_ObjectRef;
extern const ValueType valueType_PersonSex;

} // namespace v1_0
} // namespace spec
