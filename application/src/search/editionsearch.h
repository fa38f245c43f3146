// The search of an edition: every text-line and text-multiline property
// value of the selected object categories, and the comment texts of the
// letters' annotations, in the selected languages, tested against a plain
// text or a regular expression. The search reads the values the store holds
// (so unsaved edits are found) and never creates one; object names and the
// introduction sections are never searched.
//
// Found order: the categories in the order of SearchCategory, each object in
// the current order of the tree's children (hidden items included); within
// an object property by property, within a property language by language;
// within a letter's annotations record by record in the content's list order.
#pragma once

#include <QFlags>
#include <QString>
#include <QVector>

struct EditorContext;
class TextMatcher;
class QTreeWidget;
class QTreeWidgetItem;

namespace spec {
struct KeyDecl;
} // namespace spec

enum SearchCategory {
    SearchPersons = 0x01,
    SearchLocations = 0x02,
    SearchBibliography = 0x04,
    SearchPhilComments = 0x08,
    SearchHistComments = 0x10,
    SearchTextsMetadata = 0x20,
    SearchTextsAnnotations = 0x40,
};
Q_DECLARE_FLAGS(SearchCategories, SearchCategory)
Q_DECLARE_OPERATORS_FOR_FLAGS(SearchCategories)

const SearchCategories allSearchCategories(0x7f);

struct SearchQuery
{
    QString text;
    Qt::CaseSensitivity caseSensitivity = Qt::CaseInsensitive;
    bool regularExpression = false;
    SearchCategories categories = allSearchCategories;
    // Language ids (0 "en", 1 "de") in the order their values are tested.
    QVector<int> languages{0, 1};
};

// One value found: the object it belongs to, where in the object, and the
// text as it was when found.
struct SearchHit
{
    // The object's tree item at the time of the search; it may be deleted
    // later, so anything that outlives the search keeps `objectId` instead.
    const QTreeWidgetItem *item = nullptr;
    quint64 objectId = 0;
    const spec::KeyDecl *objectDecl = nullptr;
    int language = 0;
    QString property;   // the property's label and ":", or the annotation type's
    QString value;      // a multi-line value's lines joined with "\n"
};

// Hits are moved, not copied, when their vector grows.
Q_DECLARE_TYPEINFO(SearchHit, Q_MOVABLE_TYPE);

// Returns the hits of `query` in the store and tree of `context`, in found
// order. An invalid pattern finds nothing. Annotation records of a type
// outside 1 to 5 are passed over.
// Throws FrontendException "invalid value type requested" when a value is of
// another class than its key declares, and KeyException or SpecException
// for a language other than 0 and 1.
// REQUIRES: the context's store and tree are set; a root not set is passed over.
QVector<SearchHit> searchEdition(const EditorContext &context, const SearchQuery &query);
// The same with `matcher`, made from the query's text and options, which a
// caller that has checked it already passes on instead of compiling the
// pattern again.
QVector<SearchHit> searchEdition(const EditorContext &context, const SearchQuery &query, const TextMatcher &matcher);

// Returns the tree item of the object with dynamic id `id` declared by
// `objectDecl`, or null iff the tree holds none (the object was deleted).
QTreeWidgetItem *findDataItem(QTreeWidget *tree, quint64 id, const spec::KeyDecl *objectDecl);
