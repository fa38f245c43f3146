// The comment texts of annotations: one multi-line value per annotation and
// language under a text-comment key (letter id, annotation id, language).
// A text value comes into being at the first write (storeTrimmedLines),
// never by reading.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class SyncFrontend;

namespace spec {
struct ValueType;
} // namespace spec

// Returns the value type the schema gives the comment texts of `category`
// (the annotated-type position + 1): text-line for the three references,
// text-multiline for the two comment kinds.
// REQUIRES: 1 <= category <= the number of annotated types.
const spec::ValueType *commentValueType(int category);

// Returns the text-comment key of annotation `id` for the letter and the
// language of `metadataKey`, a text-metadata key. Throws KeyException "field
// does not belong to current key" when `metadataKey` is of another kind.
QByteArray commentKey(const QByteArray &metadataKey, quint32 id);

// Returns the lines of the text under `key` joined with "\n"; empty when
// there is none. Creates nothing. Throws FrontendException "invalid value
// type requested" when the key holds another kind of value.
QString commentText(SyncFrontend *store, const QByteArray &key);
