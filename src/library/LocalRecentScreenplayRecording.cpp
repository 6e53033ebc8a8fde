/*
 * Passes recorded paths to the recent list, keeping a reference to the given Defaults, which must
 * therefore outlive this object.
 */
#include "library/LocalRecentScreenplayRecording.h"

#include "library/LocalRecentDocumentStore.h"
#include "platform/Defaults.h"

LocalRecentScreenplayRecording::LocalRecentScreenplayRecording(Defaults* defaults)
    : m_defaults(defaults ? *defaults : Defaults::standard())
{}

void LocalRecentScreenplayRecording::record(const QString& path)
{
    LocalRecentDocumentStore::record(path, m_defaults);
}
