/*
 * Notes an id before signalling, so a directly connected slot can already take it.
 */
#include "cloud/sharing/NativeShareSheetRequests.h"

void NativeShareSheetRequests::request(const QString& documentId)
{
    m_asked.insert(documentId);
    Q_EMIT shareSheetRequested(documentId);
}

bool NativeShareSheetRequests::take(const QString& documentId)
{
    return m_asked.remove(documentId);
}
