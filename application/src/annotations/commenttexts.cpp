/*
 * Finds the value type, the key and the text of an annotation's comment, using the schema tables
 * and the store.
 */
#include "annotations/commenttexts.h"

#include "frontend.h"
#include "keyeditor.h"
#include "keys_v1_0.h"
#include "spec_v1_0.h"
#include "values_v1_0.h"

using spec::v1_0::anon_value::value_TextMultiline;

const spec::ValueType *commentValueType(int category)
{
    const spec::DeclType &annotated = spec::v1_0::declType_AnnotatedType;
    // Categories count from 1 and the table from 0, so category 1 reads entry 0.
    const spec::ValueType *own = annotated.enumValues[category - 1].valueType;
    // An entry without a value type of its own takes the type's default.
    return own ? own : annotated.defaultValueType;
}

QByteArray commentKey(const QByteArray &metadataKey, quint32 id)
{
    // Letter id and language come from the metadata key; only the annotation id is new.
    const KeyEditor metadata(&spec::v1_0::metaSpec, metadataKey);
    const quint64 letterId = metadata.typedGetUInt(&spec::v1_0::keyDecl_TextMetadata, spec::v1_0::objectIdField);
    const quint64 language = metadata.typedGetUInt(&spec::v1_0::keyDecl_TextMetadata, spec::v1_0::languageField);
    return spec::v1_0::commentKey(letterId, id, language);
}

QString commentText(SyncFrontend *store, const QByteArray &key)
{
    const auto *text = store->typedValue<value_TextMultiline>(key, false);
    return text ? text->text.join(QLatin1Char('\n')) : QString();
}
