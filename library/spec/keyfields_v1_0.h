// The field numbers of the schema-1.0 keys that the directory storage builds
// and takes apart, named after what the fields hold. Field 0 of every key is
// its key-type byte, so the numbers start at 1.
//
// Invariant: each number is the position of that field in every key
// declaration the comment beside it names (the tables in spec_v1_0.cpp).
#pragma once

namespace spec {
namespace v1_0 {

// Class keys of the object categories with types: "type".
constexpr unsigned classTypeField = 1;
// Object property keys and letter "metadata": "object-id" (or "letter-id"),
// "property-id", "language-id".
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

} // namespace v1_0
} // namespace spec
