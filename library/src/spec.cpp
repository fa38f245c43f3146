/*
 * Looks up schema records and works out which value type a key leads to and which members a value
 * or nested record has. The functions hand out pointers into static tables, so results are never
 * freed, and null or an empty run means nothing was found.
 */
#include "spec.h"

#include "spec_v1_0.h"

namespace spec {

const MetaSpec *getMetaSpec(const QString &version)
{
    if (version == QLatin1String("1.0"))
        return &v1_0::metaSpec;
    return nullptr;
}

const KeyDecl *keyDeclForTypeByte(const KeyDecl *const *candidates, quint32 nCandidates,
                                  quint64 keyTypeByte)
{
    if (keyTypeByte == 0)
        return nullptr;
    for (quint32 i = 0; i < nCandidates; ++i) {
        if (candidates[i]->index == keyTypeByte - 1)
            return candidates[i];
    }
    return nullptr;
}

const KeyDecl *keyDeclAt(const MetaSpec *metaSpec, quint32 index)
{
    if (!metaSpec || index >= metaSpec->nKeyDecls)
        return nullptr;
    return metaSpec->keyDecls[index];
}

const ValueType *valueTypeOf(const KeyDecl *decl, const quint64 *fieldValues, quint32 nSetFields)
{
    if (!decl)
        return nullptr;
    // Fields are tried from the last to the first. For a person-object key with property-id 3 and
    // language-id 1, the language decides nothing, then enumValues[2], sex, gives
    // valueType_PersonSex.
    for (quint32 i = qMin(nSetFields, decl->nFields); i-- > 0;) {
        const DeclType *type = decl->fields[i].type;
        if (!isEnum(type))
            continue;
        const quint64 v = fieldValues[i];
        if (v >= 1 && v <= type->nEnumValues && type->enumValues[v - 1].valueType)
            return type->enumValues[v - 1].valueType;
        if (type->defaultValueType)
            return type->defaultValueType;
    }
    return decl->valueType;
}

MemberRun valueMembers(const ValueType *valueType)
{
    quint32 n = 0;
    while (n < valueType->nFields && valueType->fields[n].group == 0)
        ++n;
    return {valueType->fields, n};
}

MemberRun recordMembers(const ValueType *valueType, const ValueField &recordMember)
{
    const quint32 start = recordMember.firstChild;
    // Index 0 belongs to the value itself, so a firstChild of 0 can mark a scalar member.
    if (start == 0 || start >= valueType->nFields)
        return {nullptr, 0};
    quint32 n = 0;
    while (start + n < valueType->nFields && valueType->fields[start + n].group == start)
        ++n;
    return {valueType->fields + start, n};
}

} // namespace spec
