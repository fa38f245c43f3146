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

void SyncFrontend::forEachWithPrefix(const QByteArray &prefix, const RankedVisit &visit) const
{
    const int end = prefixEnd(prefix);
    for (int rank = lowerBound(prefix); rank < end; ++rank)
        visit(rank, keyAt(rank), valueAt(rank));
}
