#include "search/editionsearch.h"

#include "edition/editorcontext.h"
#include "frontend.h"
#include "keyeditor.h"
#include "keys_v1_0.h"
#include "search/textmatcher.h"
#include "tree/bibliographyrootitem.h"
#include "tree/dataitem.h"
#include "tree/enumlabels.h"
#include "tree/histrootitem.h"
#include "tree/letteritem.h"
#include "tree/locationrootitem.h"
#include "tree/personrootitem.h"
#include "tree/philrootitem.h"
#include "tree/textrootitem.h"
#include "values_v1_0.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <map>
#include <numeric>
#include <typeinfo>
#include <vector>

namespace {

using namespace spec::v1_0;
using namespace spec::v1_0::anon_value;

// A comment key holds its annotation where a property key holds its property.
static_assert(commentIdField == propertyField, "one layout reads both");

// The second field (the property or annotation) and the language of the
// complete keys of one declaration, read straight from the bytes by a walk
// over a range of keys.
struct KeyLayout
{
    explicit KeyLayout(const spec::KeyDecl *decl)
        : decl(decl), size(keySizeThrough(decl, languageField))
    {
    }

    // Returns the language id (0 "en", 1 "de") in the language field of
    // `key`, a key of this size, or -1 for none or another.
    int language(const QByteArray &key) const
    {
        const quint64 stored = fieldNumber(key, decl, languageField);
        return stored == 1 || stored == 2 ? int(stored) - 1 : -1;
    }
    quint64 second(const QByteArray &key) const { return fieldNumber(key, decl, propertyField); }

    const spec::KeyDecl *decl;
    int size;
};

// One searched property of an object kind: its position in the property
// enumeration, the class of its values and the text the result shows.
struct SearchedProperty
{
    quint64 position;
    const spec::ValueType *valueType;
    QString text;
};

// The searched properties of the objects of one declaration, in enumeration
// order, with the declaration of their keys (the object's id, the property,
// the language). Properties of any other value
// class (a person's sex) are left out: they never give a hit.
struct PropertyTable
{
    explicit PropertyTable(const spec::KeyDecl *keyDecl)
        : keyDecl(keyDecl), layout(keyDecl)
    {
        const spec::DeclType *propertyType = keyDecl->fields[propertyField].type;
        KeyEditor key(&metaSpec, QByteArray());
        key.setDecl(keyDecl, false);
        key.typedSetUInt(keyDecl, objectIdField, 0);
        for (quint64 position = 0; position < propertyType->nEnumValues; ++position) {
            key.typedSetUInt(keyDecl, propertyField, position + 1);
            key.typedSetUInt(keyDecl, languageField, languageKeyValue(LanguageId_en));
            const spec::ValueType *valueType = key.valueType();
            if (isSearchedValueType(valueType))
                properties.append({position, valueType, enumLabel(propertyType, int(position)) + QLatin1Char(':')});
        }
        byStored.fill(-1, int(propertyType->nEnumValues) + 1);
        for (int index = 0; index < properties.size(); ++index)
            byStored[int(properties[index].position) + 1] = index;
    }

    static bool isSearchedValueType(const spec::ValueType *type)
    {
        return type == &valueType_TextLine || type == &valueType_TextMultiline;
    }

    // Returns the searched property that `key` (a key of the layout's size)
    // holds, or null when it holds none.
    const SearchedProperty *property(const QByteArray &key) const
    {
        const quint64 stored = layout.second(key);
        const int index = stored < quint64(byStored.size()) ? byStored[int(stored)] : -1;
        return index < 0 ? nullptr : &properties[index];
    }

    const spec::KeyDecl *keyDecl;
    const KeyLayout layout;
    QVector<SearchedProperty> properties;
    // The index in `properties` per position + 1 (as keys store it), -1 for none.
    QVector<int> byStored;
};

// Returns the table of the property keys of objects declared by
// `objectDecl`, or null for objects that are not searched (introduction
// sections). A letter's properties are its metadata.
const PropertyTable *propertyTable(const spec::KeyDecl *objectDecl)
{
    // Built on first use, one per searched kind of object.
    static const std::map<const spec::KeyDecl *, PropertyTable> tables = [] {
        std::map<const spec::KeyDecl *, PropertyTable> searched;
        for (const ObjectKeys *category : objectCategories) {
            if (category != &introKeys)
                searched.emplace(category->objectDecl, category->objectDecl);
        }
        searched.emplace(&keyDecl_TextLetter, &keyDecl_TextMetadata);
        return searched;
    }();
    const auto table = tables.find(objectDecl);
    return table == tables.end() ? nullptr : &table->second;
}

// Returns the text shown for an annotation of record type `type` (the
// annotated-type position + 1), or null iff the type is outside 1 to 5.
const QString *annotationTypeText(quint8 type)
{
    static const QVector<QString> texts = [] {
        QVector<QString> labels;
        for (int position = 0; position < int(declType_AnnotatedType.nEnumValues); ++position)
            labels << enumLabel(&declType_AnnotatedType, position) + QLatin1Char(':');
        return labels;
    }();
    if (type < 1 || type > texts.size())
        return nullptr;
    return &texts[type - 1];
}

// Returns `value` as a T; throws "invalid value type requested" for another class.
template <typename T>
const T *checkedValue(const spec::Value *value)
{
    // Comparing the type is faster than searching the class hierarchy, and
    // it is what every value of the schema's own classes meets.
    if (value && typeid(*value) == typeid(T))
        return static_cast<const T *>(value);
    const auto *typed = dynamic_cast<const T *>(value);
    if (!typed)
        throw FrontendException(QStringLiteral("invalid value type requested"));
    return typed;
}

// One object of a searched category: its tree item and its data.
struct SearchedObject
{
    QTreeWidgetItem *item;
    const DataItem *data;
};

// The id field (an object's or a letter's id) of the keys of one
// declaration, and the prefix all of them share.
struct IdField
{
    explicit IdField(const spec::KeyDecl *decl)
        : decl(decl), declPrefix(spec::v1_0::declPrefix(decl)), keySize(keySizeThrough(decl, objectIdField))
    {
    }

    // Returns the id a key of at least `keySize` bytes holds.
    quint64 id(const QByteArray &key) const { return fieldNumber(key, decl, objectIdField); }

    const spec::KeyDecl *decl;
    QByteArray declPrefix;
    // The size of a key holding only the id field.
    int keySize;
};

// Calls `visit(slot, key, value)` for every key of `decl` in `store` whose
// id field holds the id of `objects[slot]`, in key order, which is the order
// of the ids. One walk over the declaration's keys serves every object,
// without a look-up per object.
// REQUIRES: `idOrder` lists indexes into `objects` in ascending order of their
// ids, no id twice.
template <typename Visit>
void walkObjectKeys(const SyncFrontend *store, const spec::KeyDecl *decl, const QVector<SearchedObject> &objects,
                    const QVector<int> &idOrder, const Visit &visit)
{
    const IdField field(decl);
    int next = 0;
    store->forEachWithPrefix(field.declPrefix, [&](int, const QByteArray &key, spec::Value *value) {
        if (key.size() < field.keySize)
            return;
        const quint64 id = field.id(key);
        while (next < idOrder.size() && objects[idOrder[next]].data->id < id)
            ++next;
        if (next < idOrder.size() && objects[idOrder[next]].data->id == id)
            visit(idOrder[next], key, value);
    });
}

// One text of a letter's annotations: the annotation's id, the language id
// and the value.
struct CommentText
{
    quint64 annotationId;
    int language;
    const spec::Value *value;
};

class EditionSearch
{
public:
    EditionSearch(const EditorContext &context, const SearchQuery &query, const TextMatcher &matcher)
        : store(context.frontend), matcher(matcher), languages(query.languages)
    {
    }

    // Searches the objects `depth` levels below `root`: 1 for the objects
    // of a root, 2 for those in its groups (or books). Their hits follow in
    // the tree's order of the objects, but the objects are searched in the
    // order of their ids, the order of their keys in the store.
    void searchCategory(QTreeWidgetItem *root, int depth, SearchCategory category)
    {
        QVector<SearchedObject> objects;
        collectObjects(root, depth, &objects);
        QVector<int> byId(objects.size());
        std::iota(byId.begin(), byId.end(), 0);
        std::stable_sort(byId.begin(), byId.end(),
                         [&objects](int left, int right) { return objects[left].data->id < objects[right].data->id; });
        found.clear();
        spans.fill({0, 0}, objects.size());
        // Objects of one declaration are walked together. Each object has
        // its own id, so each key belongs to one object at most.
        std::map<const spec::KeyDecl *, QVector<int>> byDecl;
        for (int slot : qAsConst(byId))
            byDecl[objects[slot].data->objectDecl].append(slot);
        for (const auto &declSlots : byDecl) {
            if (category == SearchTextsAnnotations)
                searchAnnotations(declSlots.first, objects, declSlots.second);
            else
                searchProperties(declSlots.first, objects, declSlots.second);
        }
        for (const auto &span : qAsConst(spans)) {
            for (int index = span.first; index < span.second; ++index)
                hits.append(std::move(found[index]));
        }
    }

    QVector<SearchHit> hits;

private:
    // Appends the data items `depth` levels below `parent` in tree order.
    static void collectObjects(QTreeWidgetItem *parent, int depth, QVector<SearchedObject> *objects)
    {
        if (!parent)
            return;
        for (int index = 0; index < parent->childCount(); ++index) {
            QTreeWidgetItem *child = parent->child(index);
            if (depth > 1)
                collectObjects(child, depth - 1, objects);
            else if (const auto *data = dynamic_cast<const DataItem *>(child))
                objects->append({child, data});
        }
    }

    // Tests every searched property of the objects of `objectDecl` at
    // `idOrder` (ascending ids) in every language. An object's keys hold its
    // properties in enumeration order and the languages of one property in
    // id order; one walk over them meets every value there is, without
    // asking for the many that are not.
    void searchProperties(const spec::KeyDecl *objectDecl, const QVector<SearchedObject> &objects,
                          const QVector<int> &idOrder)
    {
        const PropertyTable *table = propertyTable(objectDecl);
        if (!table)
            return;
        checkLanguages(table->keyDecl);
        int open = -1;
        const SearchedProperty *property = nullptr;
        const spec::Value *values[2] = {nullptr, nullptr};
        walkObjectKeys(store, table->keyDecl, objects, idOrder, [&](int slot, const QByteArray &key, const spec::Value *value) {
            if (key.size() != table->layout.size)
                return;
            const SearchedProperty *held = table->property(key);
            const int language = held ? table->layout.language(key) : -1;
            if (language < 0)
                return;
            if (slot != open) {
                if (open >= 0)
                    testProperty(objects[open], property, values);
                closeSpan(open);
                open = slot;
                spans[slot].first = found.size();
                property = nullptr;
            }
            if (held != property) {
                testProperty(objects[slot], property, values);
                property = held;
            }
            values[language] = value;
            askForText(value);
        });
        if (open >= 0)
            testProperty(objects[open], property, values);
        closeSpan(open);
    }

    // Asks for a one-line value's text before it is tested, which happens
    // only once the walk has passed the property's last language: the text
    // lies apart from the value, and its wait overlaps the walk's steps.
    static void askForText(const spec::Value *value)
    {
        // data_ptr() only reads the pointer; it is not const for its callers that write.
        if (typeid(*value) == typeid(value_TextLine))
            __builtin_prefetch(const_cast<QString &>(static_cast<const value_TextLine *>(value)->text).data_ptr());
    }

    // Ends the hits of `slot` (none: -1) at the hits found so far.
    void closeSpan(int slot)
    {
        if (slot >= 0)
            spans[slot].second = found.size();
    }

    // Tests the values of `property` in the query's languages, in its order,
    // and forgets them.
    void testProperty(const SearchedObject &object, const SearchedProperty *property, const spec::Value *(&values)[2])
    {
        if (!property)
            return;
        for (int language : languages) {
            QString text;
            if (values[language] && matchingText(values[language], property->valueType, &text))
                found.append({object.item, object.data->id, object.data->objectDecl, language, property->text, text});
        }
        values[0] = values[1] = nullptr;
    }

    // Tests the comment texts of every annotation of the letters at `idOrder`
    // (ascending ids) in every language, in the content's order of the
    // annotations.
    void searchAnnotations(const spec::KeyDecl *objectDecl, const QVector<SearchedObject> &objects,
                           const QVector<int> &idOrder)
    {
        if (objectDecl != &keyDecl_TextLetter)
            return;
        // Every letter's texts, in key order (by letter, annotation id, then
        // language), and where each letter's stand among them.
        static const KeyLayout layout(&keyDecl_TextComment);
        std::vector<CommentText> texts;
        // Per slot; a letter's texts follow each other, as its keys do.
        std::vector<std::pair<size_t, size_t>> textsOf(size_t(objects.size()));
        walkObjectKeys(store, &keyDecl_TextComment, objects, idOrder, [&](int slot, const QByteArray &key, const spec::Value *value) {
            const int language = key.size() == layout.size ? layout.language(key) : -1;
            if (language < 0)
                return;
            std::pair<size_t, size_t> &range = textsOf[size_t(slot)];
            if (range.first == range.second)
                range.first = texts.size();
            texts.push_back({layout.second(key), language, value});
            range.second = texts.size();
        });
        // The content's key holds only the letter's id.
        const IdField contentId(&keyDecl_TextContent);
        walkObjectKeys(store, &keyDecl_TextContent, objects, idOrder, [&](int slot, const QByteArray &key, const spec::Value *value) {
            if (key.size() != contentId.keySize)
                return;
            spans[slot].first = found.size();
            const std::pair<size_t, size_t> range = textsOf[size_t(slot)];
            searchLetterComments(objects[slot], checkedValue<value_TextAnnotated>(value), texts.data() + range.first,
                                 texts.data() + range.second);
            closeSpan(slot);
        });
    }

    // Tests the texts [first, end) of one letter, in key order, against the
    // annotations of its content.
    void searchLetterComments(const SearchedObject &letter, const value_TextAnnotated *content,
                              const CommentText *first, const CommentText *end)
    {
        for (const Annotation &annotation : content->comments) {
            const QString *typeText = annotationTypeText(annotation.type);
            if (!typeText)
                continue;   // only a hand-edited file holds such a record
            checkLanguages(&keyDecl_TextComment);
            const auto same = std::equal_range(first, end, CommentText{annotation.id, 0, nullptr},
                                               [](const CommentText &left, const CommentText &right) {
                                                   return left.annotationId < right.annotationId;
                                               });
            for (int language : languages) {
                for (auto text = same.first; text != same.second; ++text) {
                    QString value;
                    if (text->language == language && matchingText(text->value, keyDecl_TextComment.valueType, &value))
                        found.append({letter.item, letter.data->id, letter.data->objectDecl, language, *typeText, value});
                }
            }
        }
    }

    // Throws, as a key of `decl` would, unless every language of the query
    // can stand in a key: 0 and 1 can.
    void checkLanguages(const spec::KeyDecl *decl)
    {
        if (languagesChecked)
            return;
        KeyEditor key(&metaSpec, QByteArray());
        key.setDecl(decl, false);
        key.typedSetUInt(decl, objectIdField, 1);
        key.typedSetUInt(decl, propertyField, 1);
        for (int language : languages)
            key.typedSetUInt(decl, languageField, languageKeyValue(LanguageId(language)));
        languagesChecked = true;
    }

    // Returns true iff `value`, found under a key of `valueType`, holds a
    // text that matches; the text (a multi-line value's lines joined with
    // "\n") is then in `text`. Throws for a value of another class.
    bool matchingText(const spec::Value *value, const spec::ValueType *valueType, QString *text) const
    {
        if (valueType == &valueType_TextLine) {
            const QString &line = checkedValue<value_TextLine>(value)->text;
            if (!matcher.matches(line))
                return false;
            *text = line;
            return true;
        }
        const QStringList &lines = checkedValue<value_TextMultiline>(value)->text;
        if (!matcher.matchesLines(lines))
            return false;
        *text = lines.join(QLatin1Char('\n'));
        return true;
    }

    SyncFrontend *store;
    const TextMatcher &matcher;
    const QVector<int> &languages;
    bool languagesChecked = false;
    // The hits of the category being searched, in the order of the ids.
    QVector<SearchHit> found;
    // Per object of the category being searched, its hits' range in `found`.
    QVector<QPair<int, int>> spans;
};

} // namespace

QVector<SearchHit> searchEdition(const EditorContext &context, const SearchQuery &query)
{
    return searchEdition(context, query, TextMatcher(query.text, query.caseSensitivity, query.regularExpression));
}

QVector<SearchHit> searchEdition(const EditorContext &context, const SearchQuery &query, const TextMatcher &matcher)
{
    // In found order: each category with the root of its objects and their depth below it.
    const struct
    {
        SearchCategory category;
        QTreeWidgetItem *root;
        int depth;
    } walks[] = {{SearchPersons, context.personRoot, 1},
                 {SearchLocations, context.locationRoot, 2},
                 {SearchBibliography, context.bibliographyRoot, 2},
                 {SearchPhilComments, context.philRoot, 1},
                 {SearchHistComments, context.histRoot, 2},
                 {SearchTextsMetadata, context.textRoot, 2},
                 {SearchTextsAnnotations, context.textRoot, 2}};
    EditionSearch search(context, query, matcher);
    for (const auto &walk : walks) {
        if (query.categories & walk.category)
            search.searchCategory(walk.root, walk.depth, walk.category);
    }
    return std::move(search.hits);
}

QTreeWidgetItem *findDataItem(QTreeWidget *tree, quint64 id, const spec::KeyDecl *objectDecl)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const auto *data = dynamic_cast<const DataItem *>(*it);
        if (data && data->id == id && data->objectDecl == objectDecl)
            return *it;
    }
    return nullptr;
}
