/*
 * Keeps the list of open documents and leads each one from opening to deletion. A document enters
 * through adopt(), which connects its signals and announces it, and leaves when its closed signal
 * takes it off the list and schedules its deletion. Lookups compare the files that paths lead to,
 * not their spelling, and openDocument() looks both before and after reading because other
 * requests can run during the wait. The coroutines hold QPointers across their waits, since a
 * document or the controller itself may be gone when they resume.
 */
#include "document/ScreenplayDocumentController.h"

#include "document/DocumentLogging.h"
#include "platform/SerialExecutor.h"

#include <QDir>
#include <QFileInfo>

ScreenplayDocumentController::ScreenplayDocumentController(ScreenplayDocumentServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    // Settled before any document is made: each document gets a copy of m_services, and the copies
    // must share one queue.
    if (!m_services.saveQueue)
        m_services.saveQueue = std::make_shared<SerialExecutor>(QStringLiteral("script saves"));
    // Every document made here saves onto no other open script's file.
    m_services.openScriptAt = [self = QPointer<ScreenplayDocumentController>(this)](const QString& path) {
        return self ? self->documentForPath(path) : nullptr;
    };
}

ScreenplayDocumentController::~ScreenplayDocumentController()
{
    // Documents go first; the save queue then drains what they queued when its last holder lets go.
    for (const QPointer<ScreenplayDocument>& document : std::as_const(m_documents))
        delete document.data();
}

QString ScreenplayDocumentController::typeNameForPath(const QString& path)
{
    // Only the part after the last dot counts, in any case: "Draft.v2.FDX" gives "fdx". An unknown
    // or absent extension falls through to the native type.
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == u"fdx")
        return QStringLiteral("Final Draft Screenplay");
    if (extension == u"fountain")
        return QStringLiteral("Fountain Screenplay");
    if (extension == u"txt")
        return QStringLiteral("Plain Text Screenplay");
    if (extension == u"pdf")
        return QStringLiteral("PDF Screenplay");
    if (extension == u"docx")
        return QStringLiteral("Word Screenplay");
    if (extension == u"loamfold")
        return QStringLiteral("Loamfold Screenplay");
    return ScreenplayDocument::nativeTypeName();
}

QString ScreenplayDocumentController::standardizedPath(const QString& path)
{
    // Works on the text alone: "/a/b/../c.fdx" becomes "/a/c.fdx", and links stay as they are. A
    // relative path is taken from the current directory.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QList<ScreenplayDocument*> ScreenplayDocumentController::documents() const
{
    QList<ScreenplayDocument*> open;
    for (const QPointer<ScreenplayDocument>& document : m_documents) {
        // A closed document can still exist until its deferred deletion runs, so both conditions
        // are needed. The result is a separate list, which callers can walk while m_documents
        // changes.
        if (document && !document->isClosed())
            open.append(document.data());
    }
    return open;
}

QString ScreenplayDocumentController::fileIdentity(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath() is empty for a file that doesn't exist; the cleaned path then stands in,
    // so a document whose file was removed can still be found.
    return canonical.isEmpty() ? standardizedPath(path) : canonical;
}

ScreenplayDocument* ScreenplayDocumentController::documentForPath(const QString& path) const
{
    // One file, one window: a symbolic link, or a path through one, names the file it leads to.
    const QString wanted = fileIdentity(path);
    for (ScreenplayDocument* document : documents()) {
        // Untitled documents and cloud scripts have no path and are passed over.
        if (!document->filePath().isEmpty() && fileIdentity(document->filePath()) == wanted)
            return document;
    }
    return nullptr;
}

ScreenplayDocument* ScreenplayDocumentController::makeDocument(std::optional<ScreenplayDocumentStores> stores)
{
    // A copy, so that replaced stores apply to this document and not to later ones.
    ScreenplayDocumentServices services = m_services;
    if (stores)
        services.stores = std::move(*stores);
    auto* document = new ScreenplayDocument(std::move(services), this);
    adopt(document);
    return document;
}

void ScreenplayDocumentController::adopt(ScreenplayDocument* document)
{
    m_documents.append(document);
    connect(document, &ScreenplayDocument::fileRecorded, this, [this](const QString& path) {
        noteNewRecentDocument(path);
        Q_EMIT localLibraryNeedsRefresh(path);
    });
    // The document leaves the list before documentRemoved, so listeners that ask for documents()
    // no longer get it, while the pointer they receive is still valid. Deletion waits for the
    // event loop because the document is still emitting its own signal here.
    connect(document, &ScreenplayDocument::closed, this, [this, document] {
        m_documents.removeAll(document);
        Q_EMIT documentRemoved(document);
        document->deleteLater();
    });
    Q_EMIT documentAdded(document);
}

QCoro::Task<std::expected<ScreenplayDocumentController::Opened, ScreenplayDocumentError>>
ScreenplayDocumentController::openDocument(QString path, bool display)
{
    path = standardizedPath(path);
    if (ScreenplayDocument* open = documentForPath(path)) {
        if (display)
            showWindows(open);
        co_return Opened{open, true};
    }

    // The document joins the open documents only once it has read its file.
    QPointer<ScreenplayDocument> document = new ScreenplayDocument(m_services, this);
    QPointer<ScreenplayDocumentController> self(this);
    connect(document, &ScreenplayDocument::importProgressed, this,
            [this, path](int done, int total) { Q_EMIT openingProgress(path, done, total); });
    auto reading = document->read(path, typeNameForPath(path));
    std::expected<void, ScreenplayDocumentError> read;
    try {
        read = co_await reading;
    } catch (const std::exception& error) {
        // A reader's failure ends this open, never the application with every other script in it.
        read = std::unexpected(ScreenplayDocumentError::unreadable(path, QString::fromLocal8Bit(error.what())));
    }
    // Sent before the outcome is examined, so success, a read error and a document lost meanwhile
    // all end the progress. A listener may delete either object, hence the check that follows.
    if (self)
        Q_EMIT self->openingFinished(path);
    if (!self || !document)
        co_return std::unexpected(ScreenplayDocumentError::unreadable(path, QStringLiteral("closed while opening")));
    if (!read) {
        // Never adopted, so it can be deleted directly: no listener was told of it and the list
        // doesn't hold it.
        delete document.data();
        co_return std::unexpected(read.error());
    }
    // The same file may have been opened by another request while this one read it.
    if (ScreenplayDocument* open = documentForPath(path)) {
        delete document.data();
        if (display)
            showWindows(open);
        co_return Opened{open, true};
    }
    adopt(document);
    if (display) {
        document->makeWindowControllers();
        showWindows(document);
    }
    co_return Opened{document, false};
}

ScreenplayDocument* ScreenplayDocumentController::openUntitled(const QuirewellDocumentModel& model,
                                                               const QString& displayName)
{
    // makeDocument() announces the document while it is still empty; the model, type and name
    // follow before its windows are made.
    ScreenplayDocument* document = makeDocument();
    document->setInitialModel(model);
    document->setFileType(ScreenplayDocument::nativeTypeName());
    document->setDisplayName(displayName);
    document->makeWindowControllers();
    showWindows(document);
    document->updateChangeCount(ScreenplayDocument::ChangeKind::Done);
    return document;
}

void ScreenplayDocumentController::showWindows(ScreenplayDocument* document)
{
    if (!document->windowControllersMade())
        document->makeWindowControllers();
    const QList<QObject*> windows = document->windows().main();
    for (QObject* window : windows) {
        // Windows are plain QObjects called by method name, so each method is looked up first and
        // skipped where a window lacks it. The direct connection finishes show() before raise()
        // begins.
        if (window->metaObject()->indexOfMethod("show()") >= 0)
            QMetaObject::invokeMethod(window, "show", Qt::DirectConnection);
        if (window->metaObject()->indexOfMethod("raise()") >= 0)
            QMetaObject::invokeMethod(window, "raise", Qt::DirectConnection);
    }
    // The first window takes the keyboard: one already on the screen comes to the front of the others but
    // would leave the keyboard in the window the writer opened it from, hidden behind it.
    if (!windows.isEmpty() && windows.first()->metaObject()->indexOfMethod("takeKeyboard()") >= 0)
        QMetaObject::invokeMethod(windows.first(), "takeKeyboard", Qt::DirectConnection);
}

QCoro::Task<bool> ScreenplayDocumentController::closeDocument(ScreenplayDocument* document)
{
    QPointer<ScreenplayDocument> target(document);
    if (!target || target->isClosed())
        co_return true;
    // The check can wait on the writer, and the document may be closed or deleted meanwhile.
    // Either counts as closed, and close() isn't called a second time.
    const bool mayClose = co_await target->canClose();
    if (!target || target->isClosed())
        co_return true;
    if (!mayClose)
        co_return false;
    target->close();
    co_return true;
}

QCoro::Task<bool> ScreenplayDocumentController::closeAllDocuments()
{
    QPointer<ScreenplayDocumentController> self(this);
    const QList<ScreenplayDocument*> open = documents();
    // Taken once and held as QPointers, because documents further down the list may be deleted
    // while an earlier one waits for its answer. Those already closed stay closed when a later one
    // refuses.
    QList<QPointer<ScreenplayDocument>> pending(open.cbegin(), open.cend());
    for (const QPointer<ScreenplayDocument>& document : pending) {
        if (!document)
            continue;
        const bool closed = co_await closeDocument(document.data());
        if (!self)
            co_return false;
        if (!closed)
            co_return false;
    }
    co_return true;
}

void ScreenplayDocumentController::autosaveAll()
{
    for (ScreenplayDocument* document : documents())
        document->autosave(); // failures are logged by the document
}

void ScreenplayDocumentController::sealAllCloudChanges()
{
    // Goes to every open document, whichever storage it has; the storage decides what there is to
    // keep.
    for (ScreenplayDocument* document : documents())
        document->scriptStorage().keepNow();
}

void ScreenplayDocumentController::endAllSessions()
{
    for (ScreenplayDocument* document : documents())
        document->endSession();
}

void ScreenplayDocumentController::flushSaves()
{
    // Never null: the constructor makes a queue when the services bring none.
    m_services.saveQueue->flush();
}

void ScreenplayDocumentController::noteNewRecentDocument(const QString& path)
{
    const QString standardized = standardizedPath(path);
    // Removed first, so a path already listed moves to the front instead of appearing twice. With
    // ten listed, an eleventh pushes out the oldest. Links aren't resolved here, so a link and its
    // target are separate entries.
    m_recentDocumentPaths.removeAll(standardized);
    m_recentDocumentPaths.prepend(standardized);
    while (m_recentDocumentPaths.size() > maximumRecentDocuments)
        m_recentDocumentPaths.removeLast();
    Q_EMIT recentDocumentsChanged();
}
