/*
 * Keeps icons in a hash that is created on the first request and deleted when the application
 * object is destroyed.
 */
#include "edition/iconcache.h"

#include <QCoreApplication>
#include <QHash>

namespace {

QHash<QString, QIcon> *cache = nullptr;

void dropCache()
{
    delete cache;
    // Null lets a later request build a new hash.
    cache = nullptr;
}

} // namespace

QIcon IconCache::icon(const QString &resourcePath)
{
    if (!cache) {
        cache = new QHash<QString, QIcon>;
        qAddPostRoutine(dropCache);
    }
    auto it = cache->find(resourcePath);
    if (it == cache->end())
        it = cache->insert(resourcePath, QIcon(resourcePath));
    return *it;
}
