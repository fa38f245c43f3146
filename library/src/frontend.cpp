/*
 * Gives the stores' base classes their schema check and a commit that does nothing unless a store
 * overrides it.
 */
#include "frontend.h"

Frontend::Frontend(const spec::MetaSpec *metaSpec)
    : metaSpec(metaSpec)
{
    if (!metaSpec)
        throw FrontendException(QStringLiteral("cannot create frontend: missing spec"));
}

Frontend::~Frontend() = default;

SyncFrontend::SyncFrontend(const spec::MetaSpec *metaSpec)
    : Frontend(metaSpec)
{
}

void SyncFrontend::commit(const QByteArray &)
{
}

