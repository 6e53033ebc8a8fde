#pragma once

#include "document/NativeDocumentAccessPolicy.h"
#include "document/NativeScriptStorage.h"
#include "document/SaveOperation.h"
#include "model/QuirewellDocumentModel.h"
#include "document/EditedRange.h"
#include "document/DocumentSharedWindow.h"
#include "model/ScreenplayDocumentError.h"
#include "document/ScreenplayDocumentPrompts.h"
#include "document/ScreenplayDocumentServices.h"
#include "document/ScriptCards.h"
#include "document/ScriptChange.h"
#include "document/ScriptCounts.h"
#include "document/ScriptEditHistory.h"
#include "document/ScriptFreezes.h"
#include "document/ScriptHeldEdits.h"
#include "document/ScriptIdentity.h"
#include "document/ScriptKeptCopies.h"
#include "document/ScriptNotices.h"
#include "document/ScriptPartHost.h"
#include "document/ScriptSettings.h"
#include "document/ScriptStorage.h"
#include "document/ScriptTitlePage.h"
#include "document/ScriptTypeName.h"
#include "document/ScriptWindows.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QUndoStack;
class ScriptFileOnDisk;
class ScriptPendingSaves;
class ScriptFileWatch;
class ScriptSaveCommands;
struct ScriptMove;

// One open script: it owns the script model while the script is open, reads a script from any supported
// file, takes every edit with undo, saves from a snapshot while the writer keeps typing, and closes.
// Every change of the script passes through an operation of this class.
//
// How a change flows: an edit operation drops itself when it would change nothing, applies the change
// (a ScriptChange: what it replaced, and where it came from) to the model, stamps it
// (prepareModelForSave), counts the change (which arms the recovery recorder and tells the
// storage), registers one undo step (not for shared scripts, whose undo belongs to their shared
// bindings) and emits contentChanged() with the change. Whatever else replaces the content (an opening, a
// restore, another writer, the cloud, the file changed on disk) does the same with the change between the
// two models. changed() never follows it: it tells only the state beside the content, so that a view of
// that state is not woken at every keystroke.
//
// How a save flows: save() copies the model on the main thread and queues the copy; the save queue
// writes the queued copies oldest first, atomically, while the writer goes on typing; back on the main
// thread the save records the recent file, the save time and a version.
//
// How a change made on disk by another program is noticed: the document notes the file's stamp (stat and
// digest) whenever it reads or writes it; each save of its own file writes only over the file as noted,
// and otherwise asks the writer first; the window's checks (when it comes forward, when the file's
// watcher fires) look at one stat and read the file only when it moved. The look, the watcher and the
// question are the file storage's (ScriptFileWatch); the file's version comes back through the host.
//
// Main thread only, except where a member says otherwise. Made by ScreenplayDocumentController.
class ScreenplayDocument : public QObject, private ScriptStorageHost, private ScriptPartHost {
    Q_OBJECT
    Q_PROPERTY(bool edited READ isEdited NOTIFY editedChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString saveStatusText READ saveStatusText NOTIFY changed)

public:
    using SaveOperation = ::SaveOperation;

    enum class ChangeKind {
        Done,    // a change was made (undo and redo count as the states they return to)
        Cleared, // the script now matches its file
    };

    // The native type, given to untitled and imported documents.
    static QString nativeTypeName() { return nativeScriptTypeName(); }
    // Whether files of this type may be read off the main thread before they have a window.
    static bool canConcurrentlyReadDocuments(const QString& typeName);

    explicit ScreenplayDocument(ScreenplayDocumentServices services, QObject* parent = nullptr);
    ~ScreenplayDocument() override;

    // The services the document calls; its exports and printing use them too.
    const ScreenplayDocumentServices& services() const override { return m_services; }

    // --- State ---

    const QuirewellDocumentModel& model() const { return m_model; }
    // Gives a new document the script it starts with (an earlier version opened as a copy, restored work,
    // a new script); not an edit.
    void setInitialModel(QuirewellDocumentModel model);
    std::optional<QDateTime> lastSuccessfulSaveAt() const { return m_lastSuccessfulSaveAt; }
    // The notices of the script's banners.
    ScriptNotices& notices() override { return m_notices; }
    const ScriptNotices& notices() const { return m_notices; }
    // The file an import was read from; empty for a native file or a new script.
    QString importedSourcePath() const { return m_importedSourcePath; }
    bool repairedBeatIDsOnOpen() const { return m_repairedBeatIDsOnOpen; }

    // Where the script lives: the place of its storage.
    NativeScriptStorage storage() const { return m_scriptStorage->place(); }
    // Puts `storage` in place of the script's, with no move (the file, the name and the edited mark stay);
    // none for a file on this computer. The area that keeps a kind of storage makes it on storageHost()
    // (the cloud's, the shared script's).
    void setStorage(std::unique_ptr<ScriptStorage> storage);
    // What a storage made for this document reads and asks of it: the area that makes a storage of its own
    // kind (the cloud's) makes it on this host.
    ScriptStorageHost& storageHost() { return *this; }
    // A shared script's session window, as its storage offers it to the views; none for other scripts.
    DocumentSharedWindow* sharedWindow() const { return m_scriptStorage->sharedWindow(); }
    // A shared script's text binding, once its storage has one, for the editor to work the text through.
    QObject* sharedEditor() const { return m_scriptStorage->sharedEditor(); }
    // The shared editor's text view (held weakly); the shared window's binding renders into it.
    QObject* sharedTextView() const { return m_sharedTextView; }
    void setSharedTextView(QObject* textView) { m_sharedTextView = textView; }
    // Text a view edits in place and writes into the script only when its edit ends (a beat-board card
    // being edited): the writers the views offer, run before every copy the document takes of its model.
    ScriptHeldEdits& heldEdits() { return m_heldEdits; }

    // What keeps the script from being edited for a while (a first share, a move, a follow).
    ScriptFreezes& freezes() { return m_freezes; }
    const ScriptFreezes& freezes() const { return m_freezes; }

    // The script's file; empty for an untitled script.
    QString filePath() const override { return m_filePath; }
    QString fileType() const override { return m_fileType; }
    void setFileType(const QString& typeName) { m_fileType = typeName; }
    // The name shown for the script: one given to it, else its file's name, else "Untitled".
    QString displayName() const;
    void setDisplayName(const QString& name);
    // The title of recovery copies and versions: the file's name without its extension, or the script's
    // title for an untitled script.
    QString versionTitle() const;

    QUndoStack* undoStack() const { return m_history.undoStack(); }

    // --- Reading ---

    // Reads a file of any supported type into the document: the extension chooses the reader first
    // ("fdx"; "pdf" and "docx"; "fountain" and "txt"), then the type name ("final draft", "fountain"),
    // and every other file is read as a native script. The file is read and decoded off the main thread.
    // A failed read leaves the document as it was. A Word or PDF import reports its pages as
    // importProgressed() on the main thread while it runs.
    QCoro::Task<std::expected<void, ScreenplayDocumentError>> read(QString path, QString typeName);

    // Builds the document's window. An imported script becomes an edited, untitled native script here;
    // one whose beat ids were repaired on open becomes edited so the repair is saved.
    void makeWindowControllers();
    bool windowControllersMade() const { return m_windowControllersMade; }
    // The script's windows; the document closes them when it closes, and the title-page and navigator
    // windows also when a shared script is emptied or blocked.
    ScriptWindows& windows() { return m_windows; }
    const ScriptWindows& windows() const { return m_windows; }

    // --- Saving and change count ---

    // Saves the script as `operation` says. The model is copied now; the copy is written on the save
    // queue after the saves that began earlier, while edits go on. Refused for a shared script, except a
    // copy while it may be saved as one.
    QCoro::Task<std::expected<void, ScreenplayDocumentError>> save(QString path, QString typeName,
                                                                   SaveOperation operation) override;
    // The Save, Save As and Save To commands, with the save panel and a failure told to the writer.
    ScriptSaveCommands& saveCommands() { return *m_saveCommands; }
    // The periodic autosave: a shared script writes nothing, a cloud script seals its changes, and a script
    // on this computer is saved in place when autosave in place is on (else only a recovery copy).
    QCoro::Task<std::expected<void, ScreenplayDocumentError>> autosave();
    // Whether the script differs from its file. A shared script is never edited.
    bool isEdited() const override { return m_scriptStorage->documentKeepsChanges() && !m_history.matchesSaved(); }
    void updateChangeCount(ChangeKind kind);
    // Saves in flight whose snapshot the save queue has not taken yet.
    int pendingSaveCount() const;
    // An export wrote `path`: it joins the recent files and the local library rescans. The script's own
    // file, edited mark and save time stay as they were.
    void recordExportedFile(const QString& path) { recordRecentScreenplay(path); }

    // --- The file on disk ---

    // The look at the script's own file on this computer for changes another program made to it: the
    // window asks it to look when it comes forward. None while the script has no file of its own (a cloud
    // or shared script).
    ScriptFileWatch* fileWatch() const { return m_scriptStorage->fileWatch(); }

    // --- Access ---

    NativeDocumentAccessPolicy accessPolicy() const;
    bool canSaveCopy() const;

    // --- Editing ---

    // The editor's element list after a text change; `editedRange` is where the text changed. A run of
    // typing (`join`) is one undo step named "Typing".
    void replaceElements(const ScreenplayElementList& elements, std::optional<EditedRange> editedRange = {},
                         UndoJoin join = UndoJoin::Alone);
    // Puts a whole model into the script (restoring a version or unsaved work) as one undo step named
    // `actionName`; the script keeps its id and creation time. Nothing for a shared script.
    void restoreContent(const QuirewellDocumentModel& model, const QString& actionName);
    void replaceScriptNotes(const QList<ScreenplayScriptNote>& notes);
    // The ruler's geometry of one element, in inches. Nothing while the script may not be edited, or for an
    // id that no element has.
    void updateElementGeometry(qint64 id, double indentLeft, double elementWidth, double firstLineIndent);
    // The settings the script keeps: its document settings (scene colours) and Script Assist's.
    ScriptSettings& settings() { return m_settings; }
    // The title page's edits.
    ScriptTitlePage& titlePage() { return m_titlePage; }

    // --- Beat board ---

    // The beat board's cards: the card operations, each one change of the script's card list.
    ScriptCards& cards() { return m_cards; }
    const ScriptCards& cards() const { return m_cards; }

    // --- Status and measurement ---

    // Where the script's changes stand: a shared or cloud status, "Edited", "Saved " and a time, "Not
    // saved yet" or "Saved locally".
    QString saveStatusText() const;
    // The page and word counts, and their recount for element changes that did not pass through the edit
    // operations.
    ScriptCounts& counts() { return m_counts; }
    const ScriptCounts& counts() const { return m_counts; }

    // --- Close ---

    // The close check: a shared script asks its binding (and the writer, when changes would be lost), a
    // cloud script seals its changes first, and an edited script asks whether to save. True when the
    // document may close.
    QCoro::Task<bool> canClose();
    // Closes the document: ends its session, detaches it from the cloud and closes its windows. The
    // controller then lets it go.
    void close();
    bool isClosed() const { return m_closed; }
    // Ends the document's use: seals a cloud script, keeps a version of unsaved changes and discards the
    // recovery copy. Also called for every open document when the application quits.
    void endSession();
    // Empties the window of a shared script that may no longer be shown.
    void clearSharedScript();
    // Closes the reading windows of a blocked shared script; after signing out it also hides the name.
    void sharedBlocked(bool signedOut);

    // --- Identity ---

    // The script's id and what is kept under it.
    ScriptIdentity& identity() { return m_identity; }

    // --- Moves and keeping ---

    // The script moves between this computer and the cloud, as `move` says: the storage it lands in is
    // the one the mover made (none for a file on this computer), or the one it has when the move keeps it.
    void moveStorage(ScriptMove move) override;
    // Where the script lives, to keep its changes now (a cloud script's seal) and wait until they are kept.
    ScriptStorage& scriptStorage() const override { return *m_scriptStorage; }

Q_SIGNALS:
    // The script's content changed, as `change` says; nothing else is sent for it. Views rely on two
    // promises: the content (elements, notes, title page, cards, settings, Script Assist) never changes
    // without it, and a change of the elements always says so (Part::Elements, with its splice), never only
    // as Part::Other. The counts of an edit are in the model by then; a whole model put in place (an
    // opening, the cloud, the file on disk) tells a new id or new counts as Part::Other.
    void contentChanged(const ScriptChange& change);
    // The published state other than the content changed: the name, the file, the save time and status
    // (also when the edited mark moves), notices, storage, bindings, share progress and freezes, the id, and
    // the counts after a background recount.
    void changed();
    void editedChanged(bool edited);
    // A save or export wrote `path`: the controller notes it as recent and the local library rescans.
    void fileRecorded(const QString& path);
    // The document closed; it is deleted soon after.
    void closed();
    // A Word or PDF import being read has done `done` pages of `total`.
    void importProgressed(int done, int total);

private:
    QDateTime now() const;
    void during(QLatin1StringView operation, const std::function<void()>& work);

    void applySavedState(quint64 state);
    void recordRecentScreenplay(const QString& path);

    // Puts `next` in place of the script's storage (none for a file on this computer); the old one lets go
    // of the document.
    void takeStorage(std::unique_ptr<ScriptStorage> next);

    // What the storage asks of its document.
    QObject* storageContext() override { return this; }
    QDateTime storageNow() const override { return now(); }
    bool hasUnkeptChanges() const override { return isEdited(); }
    void writeHeldEdits() override { m_heldEdits.writeAll(); }
    void changesKept() override { updateChangeCount(ChangeKind::Cleared); }
    void sealModel(const std::function<void(const QuirewellDocumentModel&)>& take) override;
    QCoro::Task<std::expected<void, ScreenplayDocumentError>> autosaveToFile() override;
    std::shared_ptr<NativeSharedClock> storageClock() const override { return m_services.clock; }
    void runWatched(QLatin1StringView operation, const std::function<void()>& work) override
    {
        during(operation, work);
    }
    const QuirewellDocumentModel& scriptModel() const override { return m_model; }
    void takeModelFromElsewhere(QuirewellDocumentModel model, ScriptChange::Origin origin) override;
    void showSharedModel(QuirewellDocumentModel model) override;
    void showStorageNotice(const QString& notice) override { m_notices.setStorageNotice(notice); }
    void takeTitleAsName() override;
    // What a file storage's watch reads and asks of the document about the script's file.
    QString scriptFilePath() const override { return m_filePath; }
    std::shared_ptr<ScriptFileOnDisk> fileOnDisk() const override { return m_onDisk; }
    bool windowMade() const override { return m_windowControllersMade; }
    bool documentClosed() const override { return m_closed; }
    bool saveRunning() const override { return m_savesRunning > 0; }
    void showVersionOnDisk(QuirewellDocumentModel model, std::optional<QDateTime> modified) override;
    QCoro::Task<bool> saveCommand() override;
    bool canAskWriter() const override { return bool(m_services.prompts); }
    QCoro::Task<ScreenplayDocumentPrompts::DiskAnswer> askAboutChangeOnDisk() override;
    void presentError(const ScreenplayDocumentError& error) override;
    // What the parts ask of their document.
    QObject* scriptContext() override { return this; }
    bool mayEditContent() const override { return accessPolicy().canEdit; }
    ScriptChange::Origin editOrigin() const override;
    void editField(const ScriptChange& change, std::function<void()> undo, std::function<void()> redo) override;
    void showEdit(ScriptChange change) override { publish(apply(std::move(change))); }
    void addUndoStep(std::function<void()> undo, std::function<void()> redo) override;
    void setScriptID(const QString& id) override;
    void setScriptLineage(std::optional<QList<QuirewellLineageEntry>> lineage) override;
    ScreenplayDocument& askedAbout() override { return *this; }
    // The text of an edit held in place changed: the recovery recorder and the storage hear of it.
    void heldTextChanged();
    // Writes a change into the model, the one way its content changes; the change is told to the views by
    // publish(), once the model is stamped and counted.
    ScriptChange apply(ScriptChange change);
    // Puts a whole model in place of the script's: the change between the two.
    ScriptChange replaceModel(QuirewellDocumentModel model, ScriptChange::Origin origin);
    // Tells the views of a change applied (contentChanged, when it changed anything). State that moved
    // with it is told apart, by changed().
    void publish(const ScriptChange& change);
    void prepareModelForSave();
    int writingStatsTimeoutMinutes() const;

    ScriptIdentity m_identity{*this};

    ScreenplayDocumentServices m_services;
    ScriptWindows m_windows;
    ScriptCounts m_counts;
    QuirewellDocumentModel m_model;
    std::optional<QDateTime> m_lastSuccessfulSaveAt;
    QString m_importedSourcePath;
    bool m_repairedBeatIDsOnOpen = false;
    QPointer<QObject> m_sharedTextView;
    ScriptCards m_cards{*this};
    ScriptHeldEdits m_heldEdits{[this] { heldTextChanged(); }};
    ScriptTitlePage m_titlePage{*this};
    ScriptSettings m_settings{*this};
    ScriptFreezes m_freezes{[this] { m_heldEdits.writeAll(); }, [this] { Q_EMIT changed(); }};
    ScriptNotices m_notices{[this] { Q_EMIT changed(); }};
    std::unique_ptr<ScriptStorage> m_scriptStorage;
    ScriptKeptCopies m_copies;
    std::shared_ptr<ScriptPendingSaves> m_pendingSaves;
    const std::unique_ptr<ScriptSaveCommands> m_saveCommands;
    std::shared_ptr<ScriptFileOnDisk> m_onDisk;
    int m_savesRunning = 0;

    QString m_filePath;
    QString m_fileType;
    QString m_displayName;
    ScriptEditHistory m_history;
    bool m_closed = false;
    bool m_windowControllersMade = false;
};
