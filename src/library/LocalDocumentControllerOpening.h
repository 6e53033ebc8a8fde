#pragma once

#include "library/LocalDocumentOpening.h"

#include <QPointer>

class LibraryNotifications;
class ScreenplayDocumentController;

// The local library's way into the application's document controller: scripts open in their
// windows through it, its recent documents join the library's list, and its saves and exports
// rescan the library (as "QuirewellLocalLibraryNeedsRefresh", posted to `notifications`).
class LocalDocumentControllerOpening final : public LocalDocumentOpening {
public:
    LocalDocumentControllerOpening(ScreenplayDocumentController& controller, LibraryNotifications& notifications);

    QCoro::Task<std::expected<void, LocalLibraryError>> open(QString path) override;
    // The controller makes documents only by reading their files, so the new file is opened like any
    // other; it holds the model just written.
    void showCreated(const QString& path, const QuirewellDocumentModel& model) override;
    QStringList recentDocumentPaths() const override;
    void noteRecentDocument(const QString& path) override;

private:
    QPointer<ScreenplayDocumentController> m_controller;
};
