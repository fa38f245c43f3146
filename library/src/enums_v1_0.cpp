/*
 * Converts the numbers stored in enum key fields to positions and back to identifiers, taking
 * bounds and names from the tables of the declared types. toLanguageId gets its range checks from
 * enumPosition, while languageIdKeyValue answers 0 for unknown text instead of throwing.
 */
#include "enums_v1_0.h"

#include "exception.h"

namespace spec {

quint64 enumPosition(const DeclType *type, quint64 keyValue)
{
    if (keyValue == 0)
        throw SpecException(QStringLiteral("cannot convert null value to enum value"));
    // The size itself passes: with two values, 2 becomes position 1 and 3 throws.
    if (keyValue > type->nEnumValues)
        throw SpecException(QStringLiteral("value too big for enum"));
    return keyValue - 1;
}

const char *enumIdAt(const DeclType *type, qint64 position)
{
    if (position < 0 || position >= qint64(type->nEnumValues))
        throw SpecException(QStringLiteral("no such value for enum"));
    return type->enumValues[position].id;
}

namespace v1_0 {

quint64 languageIdKeyValue(const QString &id)
{
    const QByteArray utf8 = id.toUtf8();
    for (quint32 i = 0; i < declType_LanguageId.nEnumValues; ++i) {
        if (utf8 == declType_LanguageId.enumValues[i].id)
            return i + 1;
    }
    return 0;
}

LanguageId toLanguageId(quint64 keyValue)
{
    return LanguageId(enumPosition(&declType_LanguageId, keyValue));
}

} // namespace v1_0
} // namespace spec
