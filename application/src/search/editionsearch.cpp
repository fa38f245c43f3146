#include "search/editionsearch.h"

#include "edition/editorcontext.h"
#include "frontend.h"
#include "keyeditor.h"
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

// Where fields 2 and 3 of a complete key of one declaration stand, so that
// a walk over a range of keys reads them straight from the bytes.
struct KeyLayout
{
    explicit KeyLayout(const spec::KeyDecl *decl)
    {
        KeyEditor key(&metaSpec, QByteArray());
        key.setDecl(decl, false);
        for (unsigned field = 1; field <= 3; ++field)
            key.typedSetUInt(decl, field, 1);
        size = key.size();
        secondOffset = key.fragmentOffset(2);
        secondType = key.fieldType(2);
        thirdOffset = key.fragmentOffset(3);
        thirdType = key.fieldType(3);
    }

    // Returns the language id (0 "en", 1 "de") in field 3 of `key`, a key
    // of this size, or -1 for none or another.
    int language(const QByteArray &key) const
    {
        const quint64 stored = KeyEditor::getInteger(key, thirdOffset, thirdType);
        return stored == 1 || stored == 2 ? int(stored) - 1 : -1;
    }
    quint64 second(const QByteArray &key) const { return KeyEditor::getInteger(key, secondOffset, secondType); }

    int size = 0;
    unsigned secondOffset = 0;
    unsigned thirdOffset = 0;
    const spec::DeclType *secondType = nullptr;
    const spec::DeclType *thirdType = nullptr;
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
// order, with the declaration of their keys (field 1 the object's id,
// field 2 the property, field 3 the language). Properties of any other value
// class (a person's sex) are left out: they never give a hit.
struct PropertyTable
{
    explicit PropertyTable(const spec::KeyDecl *keyDecl)
        : keyDecl(keyDecl), layout(keyDecl)
    {
        const spec::DeclType *propertyType = keyDecl->fields[2].type;
        KeyEditor key(&metaSpec, QByteArray());
        key.setDecl(keyDecl, false);
        key.typedSetUInt(keyDecl, 1, 0);
        for (quint64 position = 0; position < propertyType->nEnumValues; ++position) {
            key.typedSetUInt(keyDecl, 2, position + 1);
            key.typedSetUInt(keyDecl, 3, LanguageId_en + 1);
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
    static const PropertyTable person(&keyDecl_PersonObject);
    static const PropertyTable location(&keyDecl_LocationObject);
    static const PropertyTable bibliography(&keyDecl_BibliographyObject);
    static const PropertyTable phil(&keyDecl_PhilCommentObject);
    static const PropertyTable hist(&keyDecl_HistCommentObject);
    static const PropertyTable metadata(&keyDecl_TextMetadata);
    if (objectDecl == &keyDecl_PersonObject)
        return &person;
    if (objectDecl == &keyDecl_LocationObject)
        return &location;
    if (objectDecl == &keyDecl_BibliographyObject)
        return &bibliography;
    if (objectDecl == &keyDecl_PhilCommentObject)
        return &phil;
    if (objectDecl == &keyDecl_HistCommentObject)
        return &hist;
    if (objectDecl == &keyDecl_TextLetter)
        return &metadata;
    return nullptr;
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

// Walks the keys of one declaration object by object: for each object the
// keys whose field 1 holds its id. When the ids come in ascending order,
// the order of the keys, each walk goes on from where the one before it
// ended instead of searching the store again, as long as few keys lie
// between.
class ObjectKeyWalker
{
public:
    ObjectKeyWalker(const SyncFrontend *store, const spec::KeyDecl *decl)
        : store(store), count(store->count()), prefix(&metaSpec, QByteArray())
    {
        prefix.setDecl(decl, false);
        prefix.typedSetUInt(decl, 1, 0);
        idOffset = prefix.fragmentOffset(1);
        idType = prefix.fieldType(1);
    }

    // Calls `visit` with every key whose field 1 holds `id`, and its rank,
    // in key order.
    template <typename Visit>
    void walk(quint64 id, const Visit &visit)
    {
        prefix.setInteger(idOffset, idType, id);
        const QByteArray start = prefix.bytes();
        for (seek(start); rank < count; ++rank) {
            const QByteArray key = store->keyAt(rank);
            if (!key.startsWith(start))
                break;
            visit(key, rank);
        }
        last = start;
    }

    // The size of a key holding only field 1.
    int prefixSize() const { return prefix.size(); }

private:
    // Moves to the first key not less than `start`.
    void seek(const QByteArray &start)
    {
        const int mostSteps = 8;
        if (rank >= 0 && last < start) {
            for (int step = 0; step < mostSteps; ++step, ++rank) {
                if (rank >= count || !(store->keyAt(rank) < start))
                    return;
            }
        }
        rank = store->lowerBound(start);
    }

    const SyncFrontend *store;
    const int count;
    KeyEditor prefix;
    unsigned idOffset = 0;
    const spec::DeclType *idType = nullptr;
    int rank = -1;
    QByteArray last;
};

// One text of a letter's annotations: the annotation's id, the language id
// and the value.
struct CommentText
{
    quint64 annotationId;
    int language;
    const spec::Value *value;
};

// One object of a searched category: its tree item and its data.
struct SearchedObject
{
    QTreeWidgetItem *item;
    const DataItem *data;
};

class EditionSearch
{
public:
    EditionSearch(const EditorContext &context, const SearchQuery &query)
        : store(context.frontend), matcher(query.text, query.caseSensitivity, query.regularExpression),
          languages(query.languages)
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
        walkers.clear();
        found.clear();
        QVector<QPair<int, int>> spans(objects.size());
        for (int slot : byId) {
            const int first = found.size();
            if (category == SearchTextsAnnotations)
                searchAnnotations(objects[slot]);
            else
                searchProperties(objects[slot]);
            spans[slot] = {first, found.size()};
        }
        for (const auto &span : spans) {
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

    ObjectKeyWalker &walker(const spec::KeyDecl *decl)
    {
        return walkers.try_emplace(decl, store, decl).first->second;
    }

    // Tests every searched property of `object` in every language. The
    // object's keys hold its properties in enumeration order and the
    // languages of one property in id order; one walk over them meets every
    // value there is, without asking for the many that are not.
    void searchProperties(const SearchedObject &object)
    {
        const PropertyTable *table = propertyTable(object.data->objectDecl);
        if (!table)
            return;
        checkLanguages(table->keyDecl);
        const SearchedProperty *property = nullptr;
        const spec::Value *values[2] = {nullptr, nullptr};
        walker(table->keyDecl).walk(object.data->id, [&](const QByteArray &key, int rank) {
            if (key.size() != table->layout.size)
                return;
            const SearchedProperty *held = table->property(key);
            const int language = held ? table->layout.language(key) : -1;
            if (language < 0)
                return;
            if (held != property) {
                testProperty(object, property, values);
                property = held;
            }
            values[language] = store->valueAt(rank);
        });
        testProperty(object, property, values);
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

    // Tests the comment texts of every annotation of a letter in every
    // language, in the content's order of the annotations.
    void searchAnnotations(const SearchedObject &letter)
    {
        if (letter.data->objectDecl != &keyDecl_TextLetter)
            return;
        // The content's key holds only the letter's id.
        ObjectKeyWalker &contents = walker(&keyDecl_TextContent);
        const spec::Value *stored = nullptr;
        contents.walk(letter.data->id, [&](const QByteArray &key, int rank) {
            if (key.size() == contents.prefixSize())
                stored = store->valueAt(rank);
        });
        if (!stored)
            return;
        const auto *content = checkedValue<value_TextAnnotated>(stored);
        if (content->comments.isEmpty())
            return;
        const std::vector<CommentText> texts = commentTexts(letter.data->id);
        for (const Annotation &annotation : content->comments) {
            const QString *typeText = annotationTypeText(annotation.type);
            if (!typeText)
                continue;   // only a hand-edited file holds such a record
            checkLanguages(&keyDecl_TextComment);
            const auto same = std::equal_range(texts.begin(), texts.end(), CommentText{annotation.id, 0, nullptr},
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

    // Returns the comment texts of the letter with id `letterId`, in key
    // order: by annotation id, then language.
    std::vector<CommentText> commentTexts(quint64 letterId)
    {
        static const KeyLayout layout(&keyDecl_TextComment);
        std::vector<CommentText> texts;
        walker(&keyDecl_TextComment).walk(letterId, [&](const QByteArray &key, int rank) {
            const int language = key.size() == layout.size ? layout.language(key) : -1;
            if (language >= 0)
                texts.push_back({layout.second(key), language, store->valueAt(rank)});
        });
        return texts;
    }

    // Throws, as a key of `decl` would, unless every language of the query
    // can stand in a key: 0 and 1 can.
    void checkLanguages(const spec::KeyDecl *decl)
    {
        if (languagesChecked)
            return;
        KeyEditor key(&metaSpec, QByteArray());
        key.setDecl(decl, false);
        key.typedSetUInt(decl, 1, 1);
        key.typedSetUInt(decl, 2, 1);
        for (int language : languages)
            key.typedSetUInt(decl, 3, quint64(language) + 1);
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
    const TextMatcher matcher;
    const QVector<int> &languages;
    bool languagesChecked = false;
    // The hits of the category being searched, in the order of the ids.
    QVector<SearchHit> found;
    // One per declaration whose keys the category's objects walk.
    std::map<const spec::KeyDecl *, ObjectKeyWalker> walkers;
};

} // namespace

QVector<SearchHit> searchEdition(const EditorContext &context, const SearchQuery &query)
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
    EditionSearch search(context, query);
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
