/*
 * Holds the whole static schema of version 1.0 as constant tables that point at one another.
 * metaSpec is the way in: it leads to the key declarations, these to their fields, the fields to
 * declared types, and the types through their enumerations to the value type stored under a key.
 * The supporting arrays are private to this translation unit, while the records have names that
 * other units can reach, as spec.cpp does with metaSpec. Nothing here checks the tables, so
 * counts, indexes and offsets typed by hand have to agree with the arrays they describe.
 */
#include "spec_v1_0.h"

#include "valueaccessors_v1_0.h"

#include <iterator>

namespace spec {
namespace v1_0 {
namespace {

// Position decides what a key stores: the byte is the position plus one, so en is 1 and de is 2.
// The same goes for the other enumerations used in keys, so inserting or reordering values would
// give keys already written another meaning. Appending keeps the old numbers, but nEnumValues in
// the matching DeclType is a typed number and has to grow too.
const EnumValue enumValues_LanguageId[] = {
    {"en", nullptr, nullptr, nullptr},
    {"de", nullptr, nullptr, nullptr},
};
const EnumValue enumValues_OptionSex[] = {
    {"m", "Male", nullptr, nullptr},
    {"f", "Female", nullptr, nullptr},
};
// "unset" is a value of its own at position 0, not the absence of a value.
const EnumValue enumValues_OptionPunc[] = {
    {"unset", "Unset", nullptr, nullptr},
    {"include", "Include", nullptr, nullptr},
    {"exclude", "Exclude", nullptr, nullptr},
};
// The two comment entries have no override and so take the default of declType_AnnotatedType,
// multiline text; the three references override it with a single line. No key field below has this
// type, so valueTypeOf never gets to these entries; they describe the type member of an annotation
// in valueFields_TextAnnotated.
const EnumValue enumValues_AnnotatedType[] = {
    {"hist-comment", "Historical Comment", nullptr, nullptr},
    {"phil-comment", "Philological Comment", nullptr, nullptr},
    {"person-ref", "Person", nullptr, &valueType_TextLine},
    {"location-ref", "Location", nullptr, &valueType_TextLine},
    {"paragraph-ref", "Paragraph", nullptr, &valueType_TextLine},
};
// Shared by the philological and the historical comment keys, so a change here affects both. A
// property byte of 2 picks content and its multiline override; 1, 3 and 4 have none and take the
// type's default, a single text line.
const EnumValue enumValues_CommentPropertyId[] = {
    {"alias", "ID Alias", nullptr, nullptr},
    {"content", "Content", nullptr, &valueType_TextMultiline},
    {"sources", "Sources", nullptr, nullptr},
    {"literature", "Literature", nullptr, nullptr},
};
// Only sex and biography override the default of a single text line. Sex has to, because its value
// is an option byte and not text.
const EnumValue enumValues_PersonPropertyId[] = {
    {"alias", "ID Alias", nullptr, nullptr},
    {"name", "Name", nullptr, nullptr},
    {"sex", "Sex", nullptr, &valueType_PersonSex},
    {"born", "Born", nullptr, nullptr},
    {"died", "Died", nullptr, nullptr},
    {"title", "Title", nullptr, nullptr},
    {"office-function", "Office/Function", nullptr, nullptr},
    {"profession", "Profession", nullptr, nullptr},
    {"reign-term-of-office", "Reign/Term of Office", nullptr, nullptr},
    {"ethnicity", "Ethnicity", nullptr, nullptr},
    {"religious-affiliation", "Religious affiliation", nullptr, nullptr},
    {"political-affiliation", "Political affiliation", nullptr, nullptr},
    {"political-opposition", "Political opposition", nullptr, nullptr},
    {"friendship", "Friendship", nullptr, nullptr},
    {"father", "Father", nullptr, nullptr},
    {"mother", "Mother", nullptr, nullptr},
    {"siblings", "Siblings", nullptr, nullptr},
    {"spouse", "Spouse", nullptr, nullptr},
    {"children", "Children", nullptr, nullptr},
    {"places", "Places", nullptr, nullptr},
    {"regions", "Regions", nullptr, nullptr},
    {"links", "Links", nullptr, nullptr},
    {"sources", "Sources", nullptr, nullptr},
    {"literature", "Literature", nullptr, nullptr},
    {"biography", "Biography", nullptr, &valueType_TextMultiline},
};
const EnumValue enumValues_BibliographyPropertyId[] = {
    {"expansion", "ID Expansion", nullptr, nullptr},
    {"link", "Link", nullptr, nullptr},
};
const EnumValue enumValues_BibliographyType[] = {
    {"sources", "Sources", nullptr, nullptr},
    {"literature", "Literature", nullptr, nullptr},
};
const EnumValue enumValues_LocationPropertyId[] = {
    {"alias", "ID Alias", nullptr, nullptr},
    {"name", "Name", nullptr, nullptr},
    {"ancient-name", "Ancient Name", nullptr, nullptr},
    {"country", "Country", nullptr, nullptr},
    {"county", "County", nullptr, nullptr},
    {"roman-praefecture", "Roman Praefecture", nullptr, nullptr},
    {"roman-dioecese", "Roman Dioecese", nullptr, nullptr},
    {"roman-province", "Roman Province", nullptr, nullptr},
    {"getty-id", "GettyID", nullptr, nullptr},
    {"description", "Description", nullptr, &valueType_TextMultiline},
    {"sources", "Sources", nullptr, nullptr},
    {"literature", "Literature", nullptr, nullptr},
};
const EnumValue enumValues_LocationType[] = {
    {"place", "Place", nullptr, nullptr},
    {"region", "Region", nullptr, nullptr},
};
// The only enumeration here with plural labels, and its last value has none, so code that shows a
// plural must be ready for null.
const EnumValue enumValues_HistCommentType[] = {
    {"event", "Event", "Events", nullptr},
    {"ethnic-group", "Ethnic Group", "Ethnic Groups", nullptr},
    {"social-group", "Social Group", "Social Groups", nullptr},
    {"religious-group", "Religious Group", "Religious Groups", nullptr},
    {"functional-group", "Functional Group", "Functional Groups", nullptr},
    {"professional-group", "Professional Group", "Professional Groups", nullptr},
    {"misc", "Miscellaneous", nullptr, nullptr},
};
// Byte 1 (summary) and byte 3 (date-comment) give multiline text. Byte 2 (date) has no override
// and falls to the default of declType_TextPropertyId, a single line.
const EnumValue enumValues_TextPropertyId[] = {
    {"summary", "Summary", nullptr, &valueType_TextMultiline},
    {"date", "Date", nullptr, nullptr},
    {"date-comment", "Date Comment", nullptr, &valueType_TextMultiline},
    {"sender", "Sender", nullptr, nullptr},
    {"addressee", "Addressee", nullptr, nullptr},
    {"topic", "Topic", nullptr, nullptr},
    {"other-persons", "Other Persons", nullptr, nullptr},
    {"ethnic-groups", "Ethnic Groups", nullptr, nullptr},
    {"social-groups", "Social Groups", nullptr, nullptr},
    {"religious-groups", "Religious Groups", nullptr, nullptr},
    {"functional-groups", "Functional Groups", nullptr, nullptr},
    {"professional-groups", "Professional Groups", nullptr, nullptr},
    {"place", "Place", nullptr, nullptr},
    {"region", "Region", nullptr, nullptr},
    {"text-type", "Text Type", nullptr, nullptr},
    {"formal-peculiarities", "Formal Peculiarities", nullptr, nullptr},
};
// Both values name their value type because declType_IntroPropertyId has no default. A value added
// without one would leave valueTypeOf with null for its keys, as keyDecl_IntroObject has no
// fallback either.
const EnumValue enumValues_IntroPropertyId[] = {
    {"title", "Title", nullptr, &valueType_TextLine},
    {"text", "Text", nullptr, &valueType_TextMultiline},
};

const quint32 objectIdPathObjectRef[] = {0};
// Each step counts within its own run, not within the flat field array. Step 0 is the comments
// member of the value; step 6 is the seventh member of its record, whose run starts at 2, so the
// path ends at flat index 2 + 6 = 8, the id.
const quint32 objectIdPathAnnotation[] = {0, 6};
// The last number of each entry is the length of its path and must match the array beside it: 1
// for a plain object reference, 2 for the id inside an annotation. The array's own length is
// repeated in declType_ObjectId.
const DynamicIdUse dynamicIdUses_ObjectId[] = {
    {&keyDecl_PersonClass, 2, &valueType_ObjectRef, objectIdPathObjectRef, 1},
    {&keyDecl_LocationClass, 2, &valueType_ObjectRef, objectIdPathObjectRef, 1},
    {&keyDecl_TextBook, 2, &valueType_ObjectRef, objectIdPathObjectRef, 1},
    {&keyDecl_TextLetter, 2, &valueType_ObjectRef, objectIdPathObjectRef, 1},
    {&keyDecl_TextContent, 2, &valueType_TextAnnotated, objectIdPathAnnotation, 2},
};


// The first field of every key is constant: its byte is the index of the declaration it points to
// plus one, here 0 + 1 = 1. It must point to the declaration that owns the fields, or keys would
// be tagged as another kind. The name comes last because a flex-string has no fixed size, so no
// offset could be given for a field after it.
const KeyField keyFields_PersonClass[] = {
    {"0", &declType_KeyType, &keyDecl_PersonClass, 0, 0, 0},
    {"object-name", &declType_ObjectName, nullptr, 1, 1, 1},
};
// Each offset is the sum of the sizes before it: 1 byte of key type, 4 of object-id, 1 of
// property-id, so the language sits at 6 and the key ends at 7, the fullSize in
// keyDecl_PersonObject. Changing the size or order of a field means redoing the later offsets,
// both copies of the position and fullSize.
const KeyField keyFields_PersonObject[] = {
    {"0", &declType_KeyType, &keyDecl_PersonObject, 0, 0, 0},
    {"object-id", &declType_ObjectId, nullptr, 1, 1, 1},
    {"property-id", &declType_PersonPropertyId, nullptr, 2, 2, 5},
    {"language-id", &declType_LanguageId, nullptr, 3, 3, 6},
};
const KeyField keyFields_BibliographyClass[] = {
    {"0", &declType_KeyType, &keyDecl_BibliographyClass, 0, 0, 0},
    {"type", &declType_BibliographyType, nullptr, 1, 1, 1},
    {"object-name", &declType_ObjectName, nullptr, 2, 2, 2},
};
const KeyField keyFields_BibliographyObject[] = {
    {"0", &declType_KeyType, &keyDecl_BibliographyObject, 0, 0, 0},
    {"object-id", &declType_ObjectId, nullptr, 1, 1, 1},
    {"property-id", &declType_BibliographyPropertyId, nullptr, 2, 2, 5},
    {"language-id", &declType_LanguageId, nullptr, 3, 3, 6},
};
// The type byte stands before the name, so a place and a region may have the same name: their keys
// already differ at offset 1, 1 against 2. Neither type value names a value type, so valueTypeOf
// falls back to the declaration's object reference.
const KeyField keyFields_LocationClass[] = {
    {"0", &declType_KeyType, &keyDecl_LocationClass, 0, 0, 0},
    {"type", &declType_LocationType, nullptr, 1, 1, 1},
    {"object-name", &declType_ObjectName, nullptr, 2, 2, 2},
};
const KeyField keyFields_LocationObject[] = {
    {"0", &declType_KeyType, &keyDecl_LocationObject, 0, 0, 0},
    {"object-id", &declType_ObjectId, nullptr, 1, 1, 1},
    {"property-id", &declType_LocationPropertyId, nullptr, 2, 2, 5},
    {"language-id", &declType_LanguageId, nullptr, 3, 3, 6},
};
const KeyField keyFields_PhilCommentClass[] = {
    {"0", &declType_KeyType, &keyDecl_PhilCommentClass, 0, 0, 0},
    {"object-name", &declType_ObjectName, nullptr, 1, 1, 1},
};
const KeyField keyFields_PhilCommentObject[] = {
    {"0", &declType_KeyType, &keyDecl_PhilCommentObject, 0, 0, 0},
    {"object-id", &declType_ObjectId, nullptr, 1, 1, 1},
    {"property-id", &declType_CommentPropertyId, nullptr, 2, 2, 5},
    {"language-id", &declType_LanguageId, nullptr, 3, 3, 6},
};
const KeyField keyFields_HistCommentClass[] = {
    {"0", &declType_KeyType, &keyDecl_HistCommentClass, 0, 0, 0},
    {"type", &declType_HistCommentType, nullptr, 1, 1, 1},
    {"object-name", &declType_ObjectName, nullptr, 2, 2, 2},
};
const KeyField keyFields_HistCommentObject[] = {
    {"0", &declType_KeyType, &keyDecl_HistCommentObject, 0, 0, 0},
    {"object-id", &declType_ObjectId, nullptr, 1, 1, 1},
    {"property-id", &declType_CommentPropertyId, nullptr, 2, 2, 5},
    {"language-id", &declType_LanguageId, nullptr, 3, 3, 6},
};
// The number is a plain u32, so isDynamicId is false for it. The id belongs to the value stored
// under the key, an ObjectRef.
const KeyField keyFields_TextBook[] = {
    {"0", &declType_KeyType, &keyDecl_TextBook, 0, 0, 0},
    {"object-number", &declType_U32, nullptr, 1, 1, 1},
};
// Unlike a book key, this one has an ObjectId before the number, so equal numbers under different
// book ids give different keys. The number starts at 1 + 4 = 5.
const KeyField keyFields_TextLetter[] = {
    {"0", &declType_KeyType, &keyDecl_TextLetter, 0, 0, 0},
    {"book-id", &declType_ObjectId, nullptr, 1, 1, 1},
    {"object-number", &declType_U32, nullptr, 2, 2, 5},
};
const KeyField keyFields_TextContent[] = {
    {"0", &declType_KeyType, &keyDecl_TextContent, 0, 0, 0},
    {"letter-id", &declType_ObjectId, nullptr, 1, 1, 1},
};
// Two 4-byte ids in a row push the language to offset 1 + 4 + 4 = 9, where the other keys with a
// language have it at 5 or 6.
const KeyField keyFields_TextComment[] = {
    {"0", &declType_KeyType, &keyDecl_TextComment, 0, 0, 0},
    {"letter-id", &declType_ObjectId, nullptr, 1, 1, 1},
    {"object-id", &declType_ObjectId, nullptr, 2, 2, 5},
    {"language-id", &declType_LanguageId, nullptr, 3, 3, 9},
};
const KeyField keyFields_TextMetadata[] = {
    {"0", &declType_KeyType, &keyDecl_TextMetadata, 0, 0, 0},
    {"letter-id", &declType_ObjectId, nullptr, 1, 1, 1},
    {"property-id", &declType_TextPropertyId, nullptr, 2, 2, 5},
    {"language-id", &declType_LanguageId, nullptr, 3, 3, 6},
};
const KeyField keyFields_TextTranslation[] = {
    {"0", &declType_KeyType, &keyDecl_TextTranslation, 0, 0, 0},
    {"letter-id", &declType_ObjectId, nullptr, 1, 1, 1},
    {"language-id", &declType_LanguageId, nullptr, 2, 2, 5},
};
const KeyField keyFields_IntroClass[] = {
    {"0", &declType_KeyType, &keyDecl_IntroClass, 0, 0, 0},
    {"object-name", &declType_ObjectName, nullptr, 1, 1, 1},
};
const KeyField keyFields_IntroObject[] = {
    {"0", &declType_KeyType, &keyDecl_IntroObject, 0, 0, 0},
    {"object-id", &declType_ObjectId, nullptr, 1, 1, 1},
    {"property-id", &declType_IntroPropertyId, nullptr, 2, 2, 5},
    {"language-id", &declType_LanguageId, nullptr, 3, 3, 6},
};

// A count of 1 makes this a single string. The multiline type below differs from it only in the
// count of 0, which makes a list of any length.
const ValueField valueFields_TextLine[] = {
    {0, name_text, 1, 0, 0, &declType_FlexString, nullptr, 0, 0},
};
const ValueField valueFields_TextMultiline[] = {
    {0, name_text, 0, 0, 0, &declType_FlexString, nullptr, 0, 0},
};
// Has the same shape as the multiline fields but belongs to a value type of its own. Records are
// told apart by address, so the two must not be merged because they look alike.
const ValueField valueFields_TextDummy[] = {
    {0, name_text, 0, 0, 0, &declType_FlexString, nullptr, 0, 0},
};
// The two members of the value come first and the annotation record's run follows at index 2, the
// firstChild of comments and the group of each member in the run. A member inserted before it
// would move the run, so both numbers would have to move too. Offsets are packed without padding:
// 4 × 4 bytes, then 1 and 1, so the id starts at 18 and an element takes 18 + 4 = 22.
const ValueField valueFields_TextAnnotated[] = {
    {0, name_comments, 0, 0, 22, nullptr, &anon_value::accessor_Rec_1, 2, 0},
    {0, name_text, 0, 0, 0, &declType_FlexString, nullptr, 0, 0},
    {2, name_pbegin, 1, 0, 4, &declType_U32, nullptr, 0, 0},
    {2, name_wbegin, 1, 4, 4, &declType_U32, nullptr, 0, 0},
    {2, name_pend, 1, 8, 4, &declType_U32, nullptr, 0, 0},
    {2, name_wend, 1, 12, 4, &declType_U32, nullptr, 0, 0},
    {2, name_punc, 1, 16, 1, &declType_OptionPunc, nullptr, 0, 0},
    {2, name_type, 1, 17, 1, &declType_AnnotatedType, nullptr, 0, 0},
    {2, name_id, 1, 18, 4, &declType_ObjectId, nullptr, 0, 0},
};
// Records nest here: row_b's run starts at 7, and its member bla has a run of its own at 11. A run
// ends where the group changes, so rec owns index 4 alone, since index 5 is already in group 5. A
// variable list adds nothing to the element size: row_b takes 4 + 4 + 2 × 4 = 16, and its list g
// merely starts there. The members with flag 1 stand at offset 0 and do not shift the others.
const ValueField valueFields_Dummy[] = {
    {0, name_rec, 2, 0, 4, nullptr, &anon_value::accessor_Rec_2, 4, 0},
    {0, name_b, 0, 8, 4, &declType_U32, nullptr, 0, 0},
    {0, name_row_a, 2, 0, 4, nullptr, &anon_value::accessor_Rec_3, 5, 1},
    {0, name_row_b, 0, 0, 16, nullptr, &anon_value::accessor_Rec_4, 7, 1},
    {4, name_a, 1, 0, 4, &declType_U32, nullptr, 0, 0},
    {5, name_c, 1, 0, 4, &declType_U32, nullptr, 0, 0},
    {5, name_d, 0, 4, 4, &declType_U32, nullptr, 0, 0},
    {7, name_bla, 1, 0, 4, nullptr, &anon_value::accessor_Rec_5, 11, 0},
    {7, name_e, 1, 4, 4, &declType_U32, nullptr, 0, 0},
    {7, name_f, 2, 8, 4, &declType_U32, nullptr, 0, 0},
    {7, name_g, 0, 16, 4, &declType_U32, nullptr, 0, 0},
    {11, name_i, 1, 0, 4, &declType_U32, nullptr, 0, 0},
};
// Sizes build up from the innermost record. In group 7, c takes 2 × 4, d takes 8 and g takes 4,
// which makes 20. In group 5, three of those and the 8 bytes of h make 68, and five of these make
// the 340 of a row. The names a and b each occur in more than one group, so a name identifies a
// member only within its run.
const ValueField valueFields_Dummy2[] = {
    {0, name_row, 2, 0, 340, nullptr, &anon_value::accessor_Rec_6, 3, 1},
    {0, name_a, 2, 0, 4, &declType_U32, nullptr, 0, 0},
    {0, name_b, 1, 8, 0, &declType_FlexString, nullptr, 0, 0},
    {3, name_a, 5, 0, 68, nullptr, &anon_value::accessor_Rec_7, 5, 0},
    {3, name_k, 0, 340, 4, &declType_U32, nullptr, 0, 0},
    {5, name_b, 3, 0, 20, nullptr, &anon_value::accessor_Rec_8, 7, 0},
    {5, name_h, 1, 60, 8, nullptr, &anon_value::accessor_Rec_10, 12, 0},
    {7, name_c, 2, 0, 4, &declType_U32, nullptr, 0, 0},
    {7, name_d, 1, 8, 8, nullptr, &anon_value::accessor_Rec_9, 10, 0},
    {7, name_g, 1, 16, 4, &declType_U32, nullptr, 0, 0},
    {10, name_e, 1, 0, 4, &declType_U32, nullptr, 0, 0},
    {10, name_f, 1, 4, 4, &declType_U32, nullptr, 0, 0},
    {12, name_i, 1, 0, 4, &declType_U32, nullptr, 0, 0},
    {12, name_j, 1, 4, 4, &declType_U32, nullptr, 0, 0},
};
const ValueField valueFields_ObjectRef[] = {
    {0, name_id, 1, 0, 4, &declType_ObjectId, nullptr, 0, 0},
};
const ValueField valueFields_PersonSex[] = {
    {0, name_sex, 1, 0, 1, &declType_OptionSex, nullptr, 0, 0},
};

// The outer braces are the array, the next pair one descriptor and the innermost its seven words.
// The number of descriptors is repeated by hand as nRecords in the value type.
const RecordDescriptor records_TextLine[] = {{{0, 1, 0, 1, 0, 1, 0}}};
const RecordDescriptor records_TextMultiline[] = {{{0, 0, 0, 1, 0, 1, 1}}};
const RecordDescriptor records_TextDummy[] = {{{0, 1, 0, 1, 0, 1, 0}}};
const RecordDescriptor records_TextAnnotated[] = {{{0, 1, 0, 1, 0, 1, 0}}, {{1, 0, 0, 1, 1, 1, 1}}};
const RecordDescriptor records_Dummy[] = {{{0, 1, 8, 1, 0, 2, 0}}, {{1, 2, 4, 1, 5, 2, 0}}, {{3, 0, 16, 1, 7, 4, 0}}};
const RecordDescriptor records_Dummy2[] = {{{0, 2, 340, 1, 3, 2, 0}}, {{2, 1, 8, 1, 1, 2, 0}}};
const RecordDescriptor records_ObjectRef[] = {{{0, 1, 4, 0, 0, 1, 0}}};
const RecordDescriptor records_PersonSex[] = {{{0, 1, 1, 0, 0, 1, 0}}};

// The order is part of the schema: keyDeclAt goes by position, keyDeclForTypeByte by the index
// stored in the record. Both agree only while each declaration stands at its own index, as
// keyDecl_IntroObject does at 17, whose key byte is 18. New declarations therefore go at the end.
const KeyDecl *const allKeyDecls[] = {
    &keyDecl_PersonClass,
    &keyDecl_PersonObject,
    &keyDecl_BibliographyClass,
    &keyDecl_BibliographyObject,
    &keyDecl_LocationClass,
    &keyDecl_LocationObject,
    &keyDecl_PhilCommentClass,
    &keyDecl_PhilCommentObject,
    &keyDecl_HistCommentClass,
    &keyDecl_HistCommentObject,
    &keyDecl_TextBook,
    &keyDecl_TextLetter,
    &keyDecl_TextContent,
    &keyDecl_TextComment,
    &keyDecl_TextMetadata,
    &keyDecl_TextTranslation,
    &keyDecl_IntroClass,
    &keyDecl_IntroObject,
};
// Unlike the key declarations, these are not placed by number: boolean comes first although its
// TypeKind is 4. An element's position must not be taken for its kind.
const DeclType *const allDeclTypes[] = {
    &declType_Boolean,
    &declType_U8,
    &declType_U16,
    &declType_U32,
    &declType_U64,
    &declType_FlexString,
    &declType_KeyReference,
    &declType_TypeReference,
    &declType_StructReference,
    &declType_KeyType,
    &declType_IdType,
    &declType_LanguageId,
    &declType_ObjectId,
    &declType_PropertyId,
    &declType_ObjectName,
    &declType_OptionU8,
    &declType_OptionSex,
    &declType_OptionPunc,
    &declType_AnnotatedType,
    &declType_CommentPropertyId,
    &declType_PersonPropertyId,
    &declType_BibliographyPropertyId,
    &declType_BibliographyType,
    &declType_LocationPropertyId,
    &declType_LocationType,
    &declType_HistCommentType,
    &declType_TextPropertyId,
    &declType_IntroPropertyId,
};
const ValueType *const allValueTypes[] = {
    &valueType_TextLine,
    &valueType_TextMultiline,
    &valueType_TextDummy,
    &valueType_TextAnnotated,
    &valueType_Dummy,
    &valueType_Dummy2,
    &valueType_ObjectRef,
    &valueType_PersonSex,
};
// The only type with a counter slot. Slots count from 1, so slot 1 is element 0 here.
const DeclType *const allDynamicIdTypes[] = {&declType_ObjectId};

} // namespace

const DeclType declType_Boolean = {"boolean", "boolean", TypeKind::Boolean, 1, nullptr, nullptr, 0, nullptr, 0, nullptr, 0};
const DeclType declType_U8 = {"u8", "u8", TypeKind::UInt8, 1, nullptr, nullptr, 0, nullptr, 0, nullptr, 0};
const DeclType declType_U16 = {"u16", "u16", TypeKind::UInt16, 2, nullptr, nullptr, 0, nullptr, 0, nullptr, 0};
const DeclType declType_U32 = {"u32", "u32", TypeKind::UInt32, 4, nullptr, nullptr, 0, nullptr, 0, nullptr, 0};
const DeclType declType_U64 = {"u64", "u64", TypeKind::UInt64, 8, nullptr, nullptr, 0, nullptr, 0, nullptr, 0};
const DeclType declType_FlexString = {"flex-string", "flex-string", TypeKind::FlexString, 0, nullptr, nullptr, 0, nullptr, 0, nullptr, 0};
const DeclType declType_KeyReference = {"key-reference", "key-reference", TypeKind::KeyReference, 0, nullptr, nullptr, 0, nullptr, 0, nullptr, 0};
const DeclType declType_TypeReference = {"type-reference", "type-reference", TypeKind::TypeReference, 0, nullptr, nullptr, 0, nullptr, 0, nullptr, 0};
const DeclType declType_StructReference = {"struct-reference", "struct-reference", TypeKind::StructReference, 0, nullptr, nullptr, 0, nullptr, 0, nullptr, 0};
// A derived type repeats the kind and size of its base, so a reader need not follow the base
// pointers. The price is that a change to a base has to be copied into the types built on it.
const DeclType declType_KeyType = {"key-type", "key-type", TypeKind::UInt8, 1, &declType_U8, nullptr, 0, nullptr, 0, nullptr, 0};
const DeclType declType_IdType = {"id-type", "id-type", TypeKind::UInt32, 4, &declType_U32, nullptr, 0, nullptr, 0, nullptr, 0};
const DeclType declType_LanguageId = {"language-id", "language-id", TypeKind::UInt8, 1, &declType_U8, enumValues_LanguageId, 2, nullptr, 0, nullptr, 0};
// Slot 1 is what makes isDynamicId true for this type; its bases, id-type and u32, have slot 0.
// The final 5 is the length of dynamicIdUses_ObjectId.
const DeclType declType_ObjectId = {"object-id", "object-id", TypeKind::UInt32, 4, &declType_IdType, nullptr, 0, nullptr, 1, dynamicIdUses_ObjectId, 5};
const DeclType declType_PropertyId = {"property-id", "property-id", TypeKind::UInt8, 1, &declType_U8, nullptr, 0, nullptr, 0, nullptr, 0};
const DeclType declType_ObjectName = {"object-name", "object-name", TypeKind::FlexString, 0, &declType_FlexString, nullptr, 0, nullptr, 0, nullptr, 0};
const DeclType declType_OptionU8 = {"option-u8", "option-u8", TypeKind::UInt8, 1, &declType_U8, nullptr, 0, nullptr, 0, nullptr, 0};
const DeclType declType_OptionSex = {"option-sex", "option-sex", TypeKind::UInt8, 1, &declType_OptionU8, enumValues_OptionSex, 2, nullptr, 0, nullptr, 0};
const DeclType declType_OptionPunc = {"option-punc", "option-punc", TypeKind::UInt8, 1, &declType_OptionU8, enumValues_OptionPunc, 3, nullptr, 0, nullptr, 0};
const DeclType declType_AnnotatedType = {"annotated-type", "annotated-type", TypeKind::UInt8, 1, &declType_PropertyId, enumValues_AnnotatedType, 5, &valueType_TextMultiline, 0, nullptr, 0};
const DeclType declType_CommentPropertyId = {"comment-property-id", "comment-property-id", TypeKind::UInt8, 1, &declType_PropertyId, enumValues_CommentPropertyId, 4, &valueType_TextLine, 0, nullptr, 0};
// Five types share the short name property-id with the general one they derive from, so only the
// full name or the address tells them apart. The default given here serves the 23 of 25 properties
// without an override.
const DeclType declType_PersonPropertyId = {"property-id", "person-property-id", TypeKind::UInt8, 1, &declType_PropertyId, enumValues_PersonPropertyId, 25, &valueType_TextLine, 0, nullptr, 0};
const DeclType declType_BibliographyPropertyId = {"property-id", "bibliography-property-id", TypeKind::UInt8, 1, &declType_PropertyId, enumValues_BibliographyPropertyId, 2, &valueType_TextLine, 0, nullptr, 0};
const DeclType declType_BibliographyType = {"type", "bibliography-type", TypeKind::UInt8, 1, &declType_U8, enumValues_BibliographyType, 2, nullptr, 0, nullptr, 0};
const DeclType declType_LocationPropertyId = {"property-id", "location-property-id", TypeKind::UInt8, 1, &declType_PropertyId, enumValues_LocationPropertyId, 12, &valueType_TextLine, 0, nullptr, 0};
const DeclType declType_LocationType = {"type", "location-type", TypeKind::UInt8, 1, &declType_U8, enumValues_LocationType, 2, nullptr, 0, nullptr, 0};
const DeclType declType_HistCommentType = {"type", "hist-comment-type", TypeKind::UInt8, 1, &declType_U8, enumValues_HistCommentType, 7, nullptr, 0, nullptr, 0};
const DeclType declType_TextPropertyId = {"property-id", "text-property-id", TypeKind::UInt8, 1, &declType_PropertyId, enumValues_TextPropertyId, 16, &valueType_TextLine, 0, nullptr, 0};
const DeclType declType_IntroPropertyId = {"property-id", "intro-property-id", TypeKind::UInt8, 1, &declType_PropertyId, enumValues_IntroPropertyId, 2, nullptr, 0, nullptr, 0};

// fullSize leaves out the flex-string at the end, so it is 1 here, just the key type, and 2 for
// the classes that also have a type byte. It is the full length of a key only where variableSize
// is false.
const KeyDecl keyDecl_PersonClass = {"class", "person-class", 0, false, true, keyFields_PersonClass, 2, 1, nullptr, 0, &valueType_ObjectRef};
const KeyDecl keyDecl_PersonObject = {"object", "person-object", 1, false, false, keyFields_PersonObject, 4, 7, nullptr, 0, nullptr};
const KeyDecl keyDecl_BibliographyClass = {"class", "bibliography-class", 2, false, true, keyFields_BibliographyClass, 3, 2, nullptr, 0, &valueType_ObjectRef};
const KeyDecl keyDecl_BibliographyObject = {"object", "bibliography-object", 3, false, false, keyFields_BibliographyObject, 4, 7, nullptr, 0, nullptr};
const KeyDecl keyDecl_LocationClass = {"class", "location-class", 4, false, true, keyFields_LocationClass, 3, 2, nullptr, 0, &valueType_ObjectRef};
const KeyDecl keyDecl_LocationObject = {"object", "location-object", 5, false, false, keyFields_LocationObject, 4, 7, nullptr, 0, nullptr};
const KeyDecl keyDecl_PhilCommentClass = {"class", "phil-comment-class", 6, false, true, keyFields_PhilCommentClass, 2, 1, nullptr, 0, &valueType_ObjectRef};
// The fallback matters only while property-id is not yet among the set fields. Once it is,
// declType_CommentPropertyId has at least its default to offer and valueTypeOf never gets as far
// as this pointer.
const KeyDecl keyDecl_PhilCommentObject = {"object", "phil-comment-object", 7, false, false, keyFields_PhilCommentObject, 4, 7, nullptr, 0, &valueType_TextMultiline};
const KeyDecl keyDecl_HistCommentClass = {"class", "hist-comment-class", 8, false, true, keyFields_HistCommentClass, 3, 2, nullptr, 0, &valueType_ObjectRef};
const KeyDecl keyDecl_HistCommentObject = {"object", "hist-comment-object", 9, false, false, keyFields_HistCommentObject, 4, 7, nullptr, 0, nullptr};
const KeyDecl keyDecl_TextBook = {"book", "text-book", 10, false, false, keyFields_TextBook, 2, 5, nullptr, 0, &valueType_ObjectRef};
const KeyDecl keyDecl_TextLetter = {"letter", "text-letter", 11, false, false, keyFields_TextLetter, 3, 9, nullptr, 0, &valueType_ObjectRef};
const KeyDecl keyDecl_TextContent = {"content", "text-content", 12, false, false, keyFields_TextContent, 2, 5, nullptr, 0, &valueType_TextAnnotated};
// The language is an enumeration, but neither it nor its values name a value type, so valueTypeOf
// passes over it and the multiline type given here is used. Without it the result would be null.
const KeyDecl keyDecl_TextComment = {"comment", "text-comment", 13, false, false, keyFields_TextComment, 4, 10, nullptr, 0, &valueType_TextMultiline};
const KeyDecl keyDecl_TextMetadata = {"metadata", "text-metadata", 14, false, false, keyFields_TextMetadata, 4, 7, nullptr, 0, nullptr};
const KeyDecl keyDecl_TextTranslation = {"translation", "text-translation", 15, false, false, keyFields_TextTranslation, 3, 6, nullptr, 0, &valueType_TextMultiline};
const KeyDecl keyDecl_IntroClass = {"class", "intro-class", 16, false, true, keyFields_IntroClass, 2, 1, nullptr, 0, &valueType_ObjectRef};
const KeyDecl keyDecl_IntroObject = {"object", "intro-object", 17, false, false, keyFields_IntroObject, 4, 7, nullptr, 0, nullptr};

// The field count must cover nested runs as well as the value's own members, as the 9 of
// text-annotated does with 2 + 7. Too small a count would make recordMembers cut a run short, too
// large a one would read past the array. The create and destroy pointers have the same signature
// in each line, so the compiler would accept a pair mixed from two types.
const ValueType valueType_TextLine = {name_text_line, 1, 0, valueFields_TextLine, 1, &anon_value::accessor_TextLine, &anon_value::value_TextLine::create, &anon_value::value_TextLine::destroy, records_TextLine, 1};
const ValueType valueType_TextMultiline = {name_text_multiline, 0, 1, valueFields_TextMultiline, 1, &anon_value::accessor_TextMultiline, &anon_value::value_TextMultiline::create, &anon_value::value_TextMultiline::destroy, records_TextMultiline, 1};
const ValueType valueType_TextDummy = {name_text_dummy, 1, 0, valueFields_TextDummy, 1, &anon_value::accessor_TextDummy, &anon_value::value_TextDummy::create, &anon_value::value_TextDummy::destroy, records_TextDummy, 1};
const ValueType valueType_TextAnnotated = {name_text_annotated, 1, 1, valueFields_TextAnnotated, 9, &anon_value::accessor_TextAnnotated, &anon_value::value_TextAnnotated::create, &anon_value::value_TextAnnotated::destroy, records_TextAnnotated, 2};
const ValueType valueType_Dummy = {name_dummy, 3, 1, valueFields_Dummy, 12, &anon_value::accessor_Dummy, &anon_value::value_Dummy::create, &anon_value::value_Dummy::destroy, records_Dummy, 3};
const ValueType valueType_Dummy2 = {name_dummy2, 3, 0, valueFields_Dummy2, 14, &anon_value::accessor_Dummy2, &anon_value::value_Dummy2::create, &anon_value::value_Dummy2::destroy, records_Dummy2, 2};
const ValueType valueType_ObjectRef = {name_object_ref, 1, 0, valueFields_ObjectRef, 1, &anon_value::accessor_ObjectRef, &anon_value::value_ObjectRef::create, &anon_value::value_ObjectRef::destroy, records_ObjectRef, 1};
const ValueType valueType_PersonSex = {name_person_sex, 1, 0, valueFields_PersonSex, 1, &anon_value::accessor_PersonSex, &anon_value::value_PersonSex::create, &anon_value::value_PersonSex::destroy, records_PersonSex, 1};

// The counts follow the arrays through std::size, so appending to a list needs no change here. The
// root list is the full list, so each declaration can begin a key, and none has sub-keys.
// getMetaSpec compares with its own literal, so changing the version string here would not change
// which version is found.
const MetaSpec metaSpec = {
    "1.0",
    allKeyDecls, quint32(std::size(allKeyDecls)),
    allKeyDecls, quint32(std::size(allKeyDecls)),
    allValueTypes, quint32(std::size(allValueTypes)),
    allDeclTypes, quint32(std::size(allDeclTypes)),
    allDynamicIdTypes, quint32(std::size(allDynamicIdTypes)),
    &declType_KeyType,
};

} // namespace v1_0
} // namespace spec
