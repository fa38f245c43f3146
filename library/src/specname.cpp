/*
 * Turns the fixed names of the format into small numbers and back. A name's number is its position
 * in a sorted list of literals plus one, so nameText is a plain array access and nameOf a binary
 * search over the same table. Both go through nameTable(), which builds the strings on first use
 * and shares them from then on.
 */
#include "specname.h"

#include <algorithm>
#include <array>

namespace spec {
namespace {

// The order must stay ascending by character code, because nameOf searches by halving: the hyphen
// sorts before digits and letters, and "u64" comes before "u8". Inserting an entry shifts the
// number of every later one.
const char *const nameLiterals[nameCount] = {
    "0", "a", "addressee", "alias", "ancient-name", "annotated-type", "b", "bibliography-class",
    "bibliography-object", "bibliography-property-id", "bibliography-type", "biography", "bla",
    "book", "book-id", "boolean", "born", "c", "children", "class", "comment",
    "comment-property-id", "comments", "content", "country", "county", "d", "date",
    "date-comment", "de", "description", "died", "dropdown", "dummy", "dummy2", "e", "en",
    "ethnic-group", "ethnic-groups", "ethnicity", "event", "exclude", "expansion", "f",
    "father", "flex-string", "formal-peculiarities", "friendship", "functional-group",
    "functional-groups", "g", "getty-id", "h", "hist-comment", "hist-comment-class",
    "hist-comment-object", "hist-comment-type", "i", "id", "id-type", "include", "intro-class",
    "intro-object", "intro-property-id", "is-default", "j", "k", "key-reference", "key-type",
    "language", "language-id", "letter", "letter-id", "link", "links", "literature",
    "location-class", "location-object", "location-property-id", "location-ref",
    "location-type", "m", "metadata", "misc", "mother", "name", "object", "object-id",
    "object-name", "object-number", "object-ref", "office-function", "option-punc",
    "option-sex", "option-u8", "other-persons", "paragraph-ref", "pbegin", "pend",
    "person-class", "person-object", "person-property-id", "person-ref", "person-sex",
    "phil-comment", "phil-comment-class", "phil-comment-object", "place", "places",
    "political-affiliation", "political-opposition", "profession", "professional-group",
    "professional-groups", "property-id", "punc", "rec", "region", "regions",
    "reign-term-of-office", "religious-affiliation", "religious-group", "religious-groups",
    "roman-dioecese", "roman-praefecture", "roman-province", "row", "row-a", "row-b", "sender",
    "sex", "siblings", "social-group", "social-groups", "sources", "spouse", "struct-reference",
    "summary", "text", "text-annotated", "text-book", "text-comment", "text-content",
    "text-dummy", "text-letter", "text-line", "text-metadata", "text-multiline",
    "text-property-id", "text-translation", "text-type", "title", "topic", "translation",
    "type", "type-reference", "u16", "u32", "u64", "u8", "unset", "values", "wbegin", "wend",
};

// Built once during static initialisation, so the table is complete before
// any code reads it and costs nothing per look-up.
struct NameTable
{
    NameTable()
    {
        // Slot 0 is left a null string, so literal 0 lands in slot 1 and "addressee", literal 2,
        // in slot 3.
        for (unsigned i = 0; i < nameCount; ++i)
            texts[i + 1] = QString::fromLatin1(nameLiterals[i]);
    }
    std::array<QString, nameCount + 1> texts;
};

const NameTable &nameTable()
{
    static const NameTable table;
    return table;
}

// Forces the build while this file's statics are initialised; the static inside nameTable() still
// serves an initialiser elsewhere that asks earlier.
[[maybe_unused]] const NameTable &initialisedAtStart = nameTable();

} // namespace

const QString &nameText(Name name)
{
    static const QString beyondTable = QStringLiteral("");
    // nameCount itself is valid, since the table has one slot more than there are literals.
    if (name > nameCount)
        return beyondTable;
    return nameTable().texts[name];
}

Name nameOf(const QString &text)
{
    const auto &texts = nameTable().texts;
    const auto first = texts.begin() + 1;
    // Finds the first entry not less than the text, which need not be equal: "datum" stops at "de"
    // and so gives name_none.
    const auto it = std::lower_bound(first, texts.end(), text);
    if (it == texts.end() || *it != text)
        return name_none;
    // Counted from begin(), not from first, so the result is a slot index that nameText accepts.
    return Name(it - texts.begin());
}

} // namespace spec
