/*
 * Turns an object's key into form rows by setting one property after another and asking which
 * value type the resulting key has. The two text types are recognised by the address of their
 * schema entry, the rest is left to optionTypeOf, and a type it rejects gives no row. Only the
 * schema is consulted, not the store.
 */
#include "forms/propertyrows.h"

#include "keys_v1_0.h"
#include "spec_v1_0.h"

namespace {

// Returns the enumeration of a value type that is one plain enumerated
// member, else null.
const spec::DeclType *optionTypeOf(const spec::ValueType *valueType)
{
    if (!valueType)
        return nullptr;
    const spec::MemberRun members = spec::valueMembers(valueType);
    if (members.count != 1)
        return nullptr;
    const spec::ValueField &member = members[0];
    if (member.record || member.count != 1 || !spec::isEnum(member.type))
        return nullptr;
    return member.type;
}

// Returns the field of `decl` that holds a language, or -1.
int languageFieldOf(const spec::KeyDecl *decl)
{
    // Field types are unique schema entries, so comparing addresses is enough.
    for (unsigned field = 0; field < decl->nFields; ++field) {
        if (decl->fields[field].type == &spec::v1_0::declType_LanguageId)
            return int(field);
    }
    return -1;
}

QString labelOf(const spec::EnumValue &value)
{
    // An enumeration value without a label shows its id instead.
    return QString::fromUtf8(value.label ? value.label : value.id) + QLatin1Char(':');
}

} // namespace

QVector<PropertyRow> propertyRows(KeyEditor objectKey)
{
    const spec::DeclType *properties = objectKey.decl()->fields[spec::v1_0::propertyField].type;
    QVector<PropertyRow> rows;
    rows.reserve(int(properties->nEnumValues));
    for (quint32 position = 0; position < properties->nEnumValues; ++position) {
        // Keys store a property as its position plus 1, so position 0 is written as 1.
        objectKey.setUInt(spec::v1_0::propertyField, position + 1);
        const spec::ValueType *valueType = objectKey.valueType();
        PropertyRow row;
        row.label = labelOf(properties->enumValues[position]);
        row.key = objectKey.bytes();
        if (valueType == &spec::v1_0::valueType_TextLine) {
            row.kind = PropertyRow::Kind::Line;
        } else if (valueType == &spec::v1_0::valueType_TextMultiline) {
            row.kind = PropertyRow::Kind::Multiline;
        } else if (const spec::DeclType *option = optionTypeOf(valueType)) {
            // Cleared on a copy, since the following properties still need the language in
            // `objectKey`. The English and the German form thus arrive at the same key and edit
            // one value.
            KeyEditor shared = objectKey;
            const int language = languageFieldOf(shared.decl());
            if (language >= 0)
                shared.setUInt(unsigned(language), 0);
            row.kind = PropertyRow::Kind::Option;
            row.key = shared.bytes();
            row.optionType = option;
        } else {
            continue;
        }
        rows.append(row);
    }
    return rows;
}
