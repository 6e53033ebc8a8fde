#include "recovery/ScreenplayRecoveryCoordinator.h"

#include "model/ScriptFileLimits.h"
#include "platform/Async.h"
#include "platform/BoundedFileRead.h"
#include "platform/WindowPlacement.h"
#include "recovery/RecoveryDocument.h"
#include "recovery/RecoveryLog.h"
#include "recovery/RecoveryPromptView.h"
#include "recovery/ScreenplayVersionStore.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <utility>

namespace {

const char* const restoreProperty = "hasCompletedInitialRestore";

// The copies whose script file does not already hold their content, in the store's order, and how many
// sealed copies wait for their key. Blocks.
ScreenplayRecoveryStore::Interrupted offerable(const ScreenplayStores& stores,
                                               const ScreenplayRecoveryStore::RunningTest& running)
{
    ScreenplayRecoveryStore::Interrupted found = stores.recovery->interruptedWorkAndWaiting(running);
    ScreenplayRecoveryStore::Interrupted interrupted{{}, found.waitingForKey};
    QList<RecoveredScreenplay>& offered = interrupted.work;
    for (RecoveredScreenplay& work : found.work) {
        const QString path = work.entry.filePath;
        if (path.isEmpty()) {
            offered.append(std::move(work));
            continue;
        }
        // The script file is the writer's to point anywhere: read no more of it than a script can be.
        const auto bytes = readBoundedFile(path, maximumScriptFileBytes);
        if (!bytes) {
            offered.append(std::move(work));
            continue;
        }
        const auto onDisk = QuirewellDocumentModel::decodeReportingRepairs(*bytes);
        if (!onDisk
            || ScreenplayVersionStore::contentHash(onDisk->model) != ScreenplayVersionStore::contentHash(work.model)) {
            offered.append(std::move(work));
            continue;
        }
        // The file already holds these changes.
        stores.recovery->remove(work.entry.id);
    }
    return interrupted;
}

} // namespace

ScreenplayRecoveryCoordinator::ScreenplayRecoveryCoordinator(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    if (!m_services.isStillRunning)
        m_services.isStillRunning = &RecoveryProcess::isQuirewellRunning;
}

ScreenplayRecoveryCoordinator::~ScreenplayRecoveryCoordinator()
{
    delete m_window;
}

void ScreenplayRecoveryCoordinator::setDocuments(std::shared_ptr<RecoveryDocumentOpening> documents)
{
    m_services.documents = std::move(documents);
}

void ScreenplayRecoveryCoordinator::setKeepLibraryAway(std::function<void()> keepLibraryAway)
{
    m_services.keepLibraryAway = std::move(keepLibraryAway);
}

void ScreenplayRecoveryCoordinator::start(QObject* access)
{
    if (!access)
        return;
    m_access = access;
    const QMetaObject* meta = access->metaObject();
    const int index = meta->indexOfProperty(restoreProperty);
    if (index < 0) {
        qCWarning(lcRecovery) << "the access controller has no" << restoreProperty;
        return;
    }
    const QMetaProperty property = meta->property(index);
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("accessRestoreChanged()"));
    if (property.hasNotifySignal())
        connect(access, property.notifySignal(), this, slot, Qt::QueuedConnection);
    // The value as it stands, at the next turn: the restore may already have finished.
    QMetaObject::invokeMethod(this, &ScreenplayRecoveryCoordinator::accessRestoreChanged, Qt::QueuedConnection);
}

void ScreenplayRecoveryCoordinator::accessRestoreChanged()
{
    if (m_access && m_access->property(restoreProperty).toBool())
        offerIfNeeded();
}

void ScreenplayRecoveryCoordinator::offerIfNeeded()
{
    if (m_hasOffered)
        return;
    m_hasOffered = true;
    offer();
}

void ScreenplayRecoveryCoordinator::keyUnlocked()
{
    if (!m_hasOffered)
        return;
    if (m_offering)
        m_unlockedWhileOffering = true;
    else if (m_waitingForKey > 0)
        offer();
}

QCoro::Task<void> ScreenplayRecoveryCoordinator::offer()
{
    QPointer<ScreenplayRecoveryCoordinator> self(this);
    m_offering = true;
    co_await loadInterruptedWork();
    if (!self)
        co_return;
    m_offering = false;
    if (!m_interrupted.isEmpty())
        showWindow();
    Q_EMIT offerFinished();
    if (self && std::exchange(m_unlockedWhileOffering, false) && m_waitingForKey > 0)
        offer();
}

QCoro::Task<void> ScreenplayRecoveryCoordinator::loadInterruptedWork()
{
    QPointer<ScreenplayRecoveryCoordinator> self(this);
    // Named, never written inside a co_await: GCC 12 destroys a closure temporary there twice.
    auto scanning = runInBackground(
        [stores = m_services.stores, running = m_services.isStillRunning] { return offerable(stores, running); });
    ScreenplayRecoveryStore::Interrupted offered = co_await std::move(scanning);
    if (!self)
        co_return;
    m_interrupted = std::move(offered.work);
    m_waitingForKey = offered.waitingForKey;
    Q_EMIT interruptedChanged();
}

QCoro::Task<void> ScreenplayRecoveryCoordinator::showFromMenu()
{
    QPointer<ScreenplayRecoveryCoordinator> self(this);
    co_await loadInterruptedWork();
    if (self)
        showWindow();
}

void ScreenplayRecoveryCoordinator::showWindow()
{
    QPointer<ScreenplayRecoveryCoordinator> self(this);
    auto* view = new RecoveryPromptView(
        m_interrupted,
        [self](const QSet<QUuid>& ids) {
            if (self)
                self->restore(ids);
        },
        [self] {
            if (self)
                self->closeWindow();
        });

    if (!m_window) {
        // A dialog, so that screen readers hear a prompt window; Escape puts it away as its close button does.
        m_window = new QDialog(nullptr,
                               Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        m_window->setWindowTitle(QStringLiteral("Restore Unsaved Changes"));
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize); // sized by its content, not resizable
        layout->addWidget(view);
        m_window->adjustSize();
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    } else {
        // The window keeps its place and title; only its content is new.
        if (m_view)
            m_view->deleteLater();
        m_window->layout()->addWidget(view);
    }
    m_view = view;
    WindowPlacement::bringForward(*m_window);
}

void ScreenplayRecoveryCoordinator::closeWindow()
{
    // Off the screen now, as the writer answers; deleted once the answer's click has been handled.
    if (m_window) {
        m_window->hide();
        m_window->deleteLater();
    }
    m_window = nullptr;
    m_view = nullptr;
}

void ScreenplayRecoveryCoordinator::restore(const QSet<QUuid>& ids)
{
    const QList<RecoveredScreenplay> work = m_interrupted;
    closeWindow();
    for (const RecoveredScreenplay& item : work) {
        if (ids.contains(item.id()))
            restoreOne(item);
        else
            setAside(item);
    }
    m_interrupted.clear();
    Q_EMIT interruptedChanged();
}

void ScreenplayRecoveryCoordinator::restoreOne(const RecoveredScreenplay& work)
{
    if (m_services.keepLibraryAway)
        m_services.keepLibraryAway();

    const QString path = work.entry.filePath;
    if (path.isEmpty() || !QFileInfo::exists(path) || !m_services.documents) {
        openUntitled(work);
        return;
    }
    QPointer<ScreenplayRecoveryCoordinator> self(this);
    m_services.documents->openFile(path, [self, work](const std::shared_ptr<RecoveryDocument>& document) {
        if (!self)
            return; // the copy stays and is offered again
        // Removed only once the document holds the content: a document that refuses it (one that takes no
        // edits now, or a shared script) gets the work as a new untitled script instead.
        if (document && document->restoreContent(work.model, QStringLiteral("Restore Unsaved Changes"))) {
            document->showWindows();
            self->m_services.stores.recovery->remove(work.entry.id);
            return;
        }
        self->openUntitled(work);
    });
}

void ScreenplayRecoveryCoordinator::openUntitled(const RecoveredScreenplay& work)
{
    const std::shared_ptr<RecoveryDocument> document =
        m_services.documents ? m_services.documents->openUntitled(work.model, work.entry.title) : nullptr;
    if (!document) {
        qCWarning(lcRecovery) << "interrupted work could not be opened; its recovery copy stays";
        return;
    }
    m_services.stores.recovery->remove(work.entry.id);
}

void ScreenplayRecoveryCoordinator::setAside(const RecoveredScreenplay& work)
{
    // The copy goes once its content is kept as a version, written or found equal to the newest one; when
    // the version could not be written the copy is the only record of that work, so it stays.
    const std::shared_ptr<ScreenplayRecoveryStore> recovery = m_services.stores.recovery;
    const QUuid id = work.entry.id;
    m_services.stores.versions->record(
        work.model, ScreenplayVersion::Kind::NotRestored, work.entry.title, work.entry.filePath, work.entry.changedAt,
        std::nullopt,
        [recovery, id](const ScreenplayVersionStore::RecordOutcome& outcome) {
            if (outcome.keepsContent())
                recovery->remove(id);
            else
                qCWarning(lcRecovery) << "unsaved work was not kept as a version; its recovery copy stays:"
                                      << outcome.failure;
        },
        work.sealed);
}
