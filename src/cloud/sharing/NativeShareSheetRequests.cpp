#include "cloud/sharing/NativeShareSheetRequests.h"

NativeShareSheetRequests& NativeShareSheetRequests::shared()
{
    static NativeShareSheetRequests requests;
    return requests;
}

void NativeShareSheetRequests::request(const QString& documentId)
{
    shared().m_asked.insert(documentId);
    Q_EMIT shared().shareSheetRequested(documentId);
}

bool NativeShareSheetRequests::take(const QString& documentId)
{
    return shared().m_asked.remove(documentId);
}
