/*
 * Finds labels by position in the schema's value table, after one shared range check.
 */
#include "tree/enumlabels.h"

#include "enums_v1_0.h"

namespace {

const spec::EnumValue &checkedValue(const spec::DeclType *type, int position)
{
    // Called only for its throw: without it the index below could run past the table.
    spec::enumIdAt(type, position); // throws beyond the last value
    return type->enumValues[position];
}

} // namespace

QString enumLabel(const spec::DeclType *type, int position)
{
    return QString::fromUtf8(checkedValue(type, position).label);
}

QString enumTreeLabel(const spec::DeclType *type, int position)
{
    const spec::EnumValue &value = checkedValue(type, position);
    return QString::fromUtf8(value.pluralLabel ? value.pluralLabel : value.label);
}
