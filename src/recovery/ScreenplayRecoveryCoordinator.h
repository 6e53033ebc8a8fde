#pragma once

#include "recovery/RecoveryPromptView.h"
#include "recovery/ScreenplayRecoveryEntry.h"
#include "recovery/ScreenplayRecoveryStore.h"
#include "recovery/ScreenplayStores.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <functional>
#include <memory>

class QWidget;
class RecoveryDocumentOpening;

// Gives the writer back unsaved work from a run that ended without saving. Once per launch, after the
// account restore has finished, it lists the recovery copies of launches whose process is gone, drops those
// whose script file already holds the same content, and offers the rest in the "Restore Unsaved Changes"
// window. Each offered script is restored (opened as an edited, unsaved document), set aside (kept as a
// "notRestored" version, then its copy removed) or left for later (nothing changes on disk). The File menu
// opens the same window at any time.
//
// A recovery copy goes only once its content is safe elsewhere: applied to an open document, opened as a
// new untitled one, found in its file, or kept as a version (written, or equal to the newest one). Main
// thread only; the scan of the copies runs in the background.
//
// Sealed copies (of private cloud scripts) whose key is locked when the offer looks are left on disk; once
// the key is unlocked (`keyUnlocked`) they are offered, with whatever else is still waiting.
class ScreenplayRecoveryCoordinator : public QObject {
    Q_OBJECT

public:
    struct Services {
        ScreenplayStores stores;
        // The document controller.
        std::shared_ptr<RecoveryDocumentOpening> documents;
        // Keeps the library window from coming up by itself during this launch and orders it out.
        std::function<void()> keepLibraryAway;
        // Whether the process that wrote a copy still runs (the /proc test by default).
        ScreenplayRecoveryStore::RunningTest isStillRunning;
    };

    explicit ScreenplayRecoveryCoordinator(Services services, QObject* parent = nullptr);
    ~ScreenplayRecoveryCoordinator() override;

    void setDocuments(std::shared_ptr<RecoveryDocumentOpening> documents);
    void setKeepLibraryAway(std::function<void()> keepLibraryAway);

    // Watches `access` (the access controller: any object with a Boolean property
    // "hasCompletedInitialRestore" and its notify signal) and makes the automatic offer once that is true.
    // Its value is also taken once, at the next turn of the event loop, in case the restore finished before.
    void start(QObject* access);
    // The automatic offer: at most once per launch, and only when there is something to offer.
    void offerIfNeeded();
    // The key of sealed copies was unlocked: after the automatic offer, when it (or a later scan) left
    // sealed copies waiting for the key, the offer is made again.
    void keyUnlocked();
    // Reloads `interrupted()` from the recovery store, dropping copies whose file holds the same content.
    QCoro::Task<void> loadInterruptedWork();
    // Reloads and shows the window, also when nothing is left to restore.
    QCoro::Task<void> showFromMenu();
    // Shows the window over the current list.
    void showWindow();
    // Restores the scripts with these copy ids and sets every other offered one aside.
    void restore(const QSet<QUuid>& ids);

    const QList<RecoveredScreenplay>& interrupted() const { return m_interrupted; }
    bool hasOffered() const { return m_hasOffered; }
    QWidget* window() const { return m_window; }
    RecoveryPromptView* promptView() const { return m_view; }

Q_SIGNALS:
    void interruptedChanged();
    // The automatic offer has looked at the copies (and shown the window when any were left).
    void offerFinished();

private Q_SLOTS:
    void accessRestoreChanged();

private:
    QCoro::Task<void> offer();
    void closeWindow();
    void restoreOne(const RecoveredScreenplay& work);
    // Opens the work as a new untitled script; its copy goes once the document exists.
    void openUntitled(const RecoveredScreenplay& work);
    void setAside(const RecoveredScreenplay& work);

    Services m_services;
    QList<RecoveredScreenplay> m_interrupted;
    QPointer<QWidget> m_window;
    QPointer<RecoveryPromptView> m_view;
    QPointer<QObject> m_access;
    bool m_hasOffered = false;
    // Sealed copies the last scan left on disk because their key was locked.
    qsizetype m_waitingForKey = 0;
    bool m_offering = false;
    bool m_unlockedWhileOffering = false; // its scan may have looked before the key came
};
