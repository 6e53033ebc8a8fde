#pragma once

#include "library/LocalLibraryError.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <expected>

struct QuirewellDocumentModel;

// What the local library needs of the document controller: opening script files in their windows
// and its own list of recent documents. The application implements it over its document controller.
// Main thread only.
class LocalDocumentOpening {
public:
    virtual ~LocalDocumentOpening() = default;

    // Opens the script at `path` (a script already open counts as opened), shows its window and
    // brings it to the front; or the reason it could not be opened.
    virtual QCoro::Task<std::expected<void, LocalLibraryError>> open(QString path) = 0;

    // A script the library has just written at `path`: a document holding `model` (the file is not
    // read again), shown and brought to the front.
    virtual void showCreated(const QString& path, const QuirewellDocumentModel& model) = 0;

    // The controller's own recent documents, newest first, and noting one there.
    virtual QStringList recentDocumentPaths() const = 0;
    virtual void noteRecentDocument(const QString& path) = 0;
};
