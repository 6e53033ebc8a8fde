#pragma once

#include "document/ScreenplayDocument.h"
#include "model/ScreenplayDocumentError.h"
#include "document/ScreenplayDocumentServices.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <expected>

// The application's open documents: it opens script files (finding one already open), makes untitled
// documents, closes documents after their close check, autosaves them, and at quit ends their sessions
// and waits for their saves. It owns the save queue that writes every script file, so saves of all
// documents are written one at a time, each document's in the order its saves began.
//
// One per application, made by the application object with the services it has; tests make their own.
// Main thread only.
class ScreenplayDocumentController : public QObject {
    Q_OBJECT

public:
    struct Opened {
        ScreenplayDocument* document = nullptr;
        bool alreadyOpen = false;
    };

    // At most this many recent documents are kept.
    static constexpr int maximumRecentDocuments = 10;

    // A save queue is made when `services` has none.
    explicit ScreenplayDocumentController(ScreenplayDocumentServices services, QObject* parent = nullptr);
    ~ScreenplayDocumentController() override;

    const ScreenplayDocumentServices& services() const { return m_services; }

    // The type name of a file as the document compares it, chosen by the file's extension.
    static QString typeNameForPath(const QString& path);
    // The absolute, cleaned form of a path, under which a document is known.
    static QString standardizedPath(const QString& path);
    // The file a path names, whatever names it: symbolic links resolved, for a file that exists.
    static QString fileIdentity(const QString& path);

    QList<ScreenplayDocument*> documents() const;
    // The open document of the file that `path` names (through any link), or none.
    ScreenplayDocument* documentForPath(const QString& path) const;

    // Opens the script at `path`, or finds it open. With `display`, the document's window is made (the
    // first time) and shown. A file that can't be read yields its error and no document.
    QCoro::Task<std::expected<Opened, ScreenplayDocumentError>> openDocument(QString path, bool display = true);
    // A new untitled document holding `model`, shown, and edited so that it asks to be saved.
    ScreenplayDocument* openUntitled(const QuirewellDocumentModel& model, const QString& displayName);
    // A new, empty document with this controller's services, added to the open documents; `stores`
    // replaces the recovery and version stores when given.
    ScreenplayDocument* makeDocument(std::optional<ScreenplayDocumentStores> stores = std::nullopt);

    // Runs the close check of `document` and closes it when the check allows; true when it closed. The
    // controller then lets the document go. Windows call it when the writer closes them.
    static QCoro::Task<bool> closeDocument(ScreenplayDocument* document);
    // Closes every open document in turn, stopping at the first that stays open; true when all closed.
    QCoro::Task<bool> closeAllDocuments();

    // The periodic autosave of every open document.
    void autosaveAll();

    // For quitting: seals every open cloud script's pending changes now.
    void sealAllCloudChanges();
    // For quitting: ends the session of every open document without closing it.
    void endAllSessions();
    // Blocks until every script save queued so far is written. For quitting only.
    void flushSaves();

    QStringList recentDocumentPaths() const { return m_recentDocumentPaths; }
    void noteNewRecentDocument(const QString& path);

Q_SIGNALS:
    void documentAdded(ScreenplayDocument* document);
    void documentRemoved(ScreenplayDocument* document);
    // A save or export wrote `path`: the local library rescans.
    void localLibraryNeedsRefresh(const QString& path);
    void recentDocumentsChanged();
    // A Word or PDF file being opened from `path` has been read `done` pages of `total`; the opening
    // ends with openingFinished(), whether it succeeded or not.
    void openingProgress(const QString& path, int done, int total);
    void openingFinished(const QString& path);

private:
    void adopt(ScreenplayDocument* document);
    static void showWindows(ScreenplayDocument* document);

    ScreenplayDocumentServices m_services;
    QList<QPointer<ScreenplayDocument>> m_documents;
    QStringList m_recentDocumentPaths;
};
