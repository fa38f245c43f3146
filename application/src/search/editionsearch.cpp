#include "editionsearch.h"

#include "bibliographyrootitem.h"
#include "dataitem.h"
#include "dirfrontend_v1_0.h"
#include "editorcontext.h"
#include "enumlabels.h"
#include "histrootitem.h"
#include "keyeditor.h"
#include "letteritem.h"
#include "locationrootitem.h"
#include "personrootitem.h"
#include "philrootitem.h"
#include "textmatcher.h"
#include "textrootitem.h"
#include "values_v1_0.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

using namespace spec::v1_0;
using namespace spec::v1_0::anon_value;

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
    const spec::KeyDecl *keyDecl = nullptr;
    QVector<SearchedProperty> properties;
};

bool isSearchedValueType(const spec::ValueType *type)
{
    return type == &valueType_TextLine || type == &valueType_TextMultiline;
}

PropertyTable makePropertyTable(const spec::KeyDecl *keyDecl)
{
    PropertyTable table;
    table.keyDecl = keyDecl;
    const spec::DeclType *propertyType = keyDecl->fields[2].type;
    KeyEditor key(&metaSpec, QByteArray());
    key.setDecl(keyDecl, false);
    key.typedSetUInt(keyDecl, 1, 0);
    for (quint64 position = 0; position < propertyType->nEnumValues; ++position) {
        key.typedSetUInt(keyDecl, 2, position + 1);
        key.typedSetUInt(keyDecl, 3, LanguageId_en + 1);
        const spec::ValueType *valueType = key.valueType();
        if (isSearchedValueType(valueType))
            table.properties.append({position, valueType, enumLabel(propertyType, int(position)) + QLatin1Char(':')});
    }
    return table;
}

// Returns the table of the property keys of objects declared by
// `objectDecl`, or null for objects that are not searched (introduction
// sections). A letter's properties are its metadata.
const PropertyTable *propertyTable(const spec::KeyDecl *objectDecl)
{
    static const PropertyTable person = makePropertyTable(&keyDecl_PersonObject);
    static const PropertyTable location = makePropertyTable(&keyDecl_LocationObject);
    static const PropertyTable bibliography = makePropertyTable(&keyDecl_BibliographyObject);
    static const PropertyTable phil = makePropertyTable(&keyDecl_PhilCommentObject);
    static const PropertyTable hist = makePropertyTable(&keyDecl_HistCommentObject);
    static const PropertyTable metadata = makePropertyTable(&keyDecl_TextMetadata);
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

// The bytes of `key` without copying them: valid until the key changes.
QByteArray viewOf(const KeyEditor &key)
{
    return QByteArray::fromRawData(key.constData(), key.size());
}

class EditionSearch
{
public:
    EditionSearch(const EditorContext &context, const SearchQuery &query)
        : store(context.frontend), matcher(query.text, query.caseSensitivity, query.regularExpression),
          languages(query.languages)
    {
    }

    // Searches the objects `depth` levels below `parent`: 1 for the objects
    // of a root, 2 for those in the groups (or books) of a root.
    void searchBelow(QTreeWidgetItem *parent, int depth, SearchCategory category)
    {
        if (!parent)
            return;
        for (int index = 0; index < parent->childCount(); ++index) {
            if (depth == 1)
                searchObject(parent->child(index), category);
            else
                searchBelow(parent->child(index), depth - 1, category);
        }
    }

    QVector<SearchHit> hits;

private:
    // Tests every searched property of the object of `item` in every language.
    void searchObject(QTreeWidgetItem *item, SearchCategory category)
    {
        const auto *data = dynamic_cast<const DataItem *>(item);
        if (!data)
            return;
        if (category == SearchTextsAnnotations) {
            searchAnnotations(item, data);
            return;
        }
        const PropertyTable *table = propertyTable(data->objectDecl);
        if (!table)
            return;
        KeyEditor key(&metaSpec, QByteArray());
        key.setDecl(table->keyDecl, false);
        key.typedSetUInt(table->keyDecl, 1, data->id);
        for (const SearchedProperty &property : table->properties) {
            key.typedSetUInt(table->keyDecl, 2, property.position + 1);
            for (int language : languages) {
                key.typedSetUInt(table->keyDecl, 3, quint64(language) + 1);
                QString text;
                if (matchingText(viewOf(key), property.valueType, &text))
                    hits.append({item, data->id, data->objectDecl, language, property.text, text});
            }
        }
    }

    // Tests the comment texts of every annotation of a letter in every language.
    void searchAnnotations(QTreeWidgetItem *item, const DataItem *letter)
    {
        if (letter->objectDecl != &keyDecl_TextLetter)
            return;
        KeyEditor contentKey(&metaSpec, QByteArray());
        contentKey.setDecl(&keyDecl_TextContent, false);
        contentKey.typedSetUInt(&keyDecl_TextContent, 1, letter->id);
        const auto *content = store->typedValue<value_TextAnnotated>(viewOf(contentKey), false);
        if (!content)
            return;
        KeyEditor key(&metaSpec, QByteArray());
        key.setDecl(&keyDecl_TextComment, false);
        key.typedSetUInt(&keyDecl_TextComment, 1, letter->id);
        for (const Annotation &annotation : content->comments) {
            const QString *typeText = annotationTypeText(annotation.type);
            if (!typeText)
                continue;   // only a hand-edited file holds such a record
            key.typedSetUInt(&keyDecl_TextComment, 2, annotation.id);
            for (int language : languages) {
                key.typedSetUInt(&keyDecl_TextComment, 3, quint64(language) + 1);
                QString text;
                if (matchingText(viewOf(key), keyDecl_TextComment.valueType, &text))
                    hits.append({item, letter->id, letter->objectDecl, language, *typeText, text});
            }
        }
    }

    // Returns true iff the store holds a value under `key` whose text
    // matches; the text is then in `text`. `valueType` is the key's.
    bool matchingText(const QByteArray &key, const spec::ValueType *valueType, QString *text)
    {
        if (valueType == &valueType_TextLine) {
            const auto *line = store->typedValue<value_TextLine>(key, false);
            if (!line)
                return false;
            *text = line->text;
        } else {
            const auto *lines = store->typedValue<value_TextMultiline>(key, false);
            if (!lines)
                return false;
            *text = lines->text.join(QLatin1Char('\n'));
        }
        return matcher.matches(*text);
    }

    SyncFrontend *store;
    const TextMatcher matcher;
    const QVector<int> &languages;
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
            search.searchBelow(walk.root, walk.depth, walk.category);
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
