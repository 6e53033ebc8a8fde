#pragma once

#include <QObject>

// Notices that many unrelated parts of the application follow: the application's assembly makes one and
// hands it to the parts that post and follow. Signals are emitted on the thread that posts them; a receiver
// that touches windows connects with a queued connection.
class NativeCloudNotifications final : public QObject {
    Q_OBJECT

public:
    // "QuirewellListenAndAnalysisTurnedOff": the service says the account has Listen and Analysis off.
    void postListenAndAnalysisTurnedOff() { Q_EMIT listenAndAnalysisTurnedOff(); }
    // "QuirewellCloudLibraryNeedsRefresh": the cloud library's folders and documents changed.
    void postCloudLibraryNeedsRefresh() { Q_EMIT cloudLibraryNeedsRefresh(); }
    // "QuirewellCloudDocumentsReidentified": cloud documents moved to new identifiers.
    void postCloudDocumentsReidentified() { Q_EMIT cloudDocumentsReidentified(); }
    // "QuirewellDocumentLineageChanged": a new cloud listing's lineage was installed.
    void postDocumentLineageChanged() { Q_EMIT documentLineageChanged(); }
    // "QuirewellDocumentLineageNeeded": someone needs the lineage of a fresh listing.
    void postDocumentLineageNeeded() { Q_EMIT documentLineageNeeded(); }

Q_SIGNALS:
    void listenAndAnalysisTurnedOff();
    void cloudLibraryNeedsRefresh();
    void cloudDocumentsReidentified();
    void documentLineageChanged();
    void documentLineageNeeded();
};
