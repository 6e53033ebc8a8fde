#pragma once

#include "document/NativeDocumentAccessPolicy.h"
#include "document/NativeScriptStorage.h"
#include "document/EditedRange.h"
#include "document/DocumentSharedWindow.h"
#include "document/ScreenplayDocumentPrompts.h"
#include "document/ScriptChange.h"
#include "model/ScreenplayDocumentError.h"
#include "platform/JSONValue.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class DocumentSharedBoard;
class NativeSharedClock;
class QObject;
class ScriptFileOnDisk;
class ScriptFileWatch;
struct ScriptMove;

// What a storage asks of the document it keeps: the document implements it.
class ScriptStorageHost {
public:
    virtual ~ScriptStorageHost() = default;

    // The document itself, for timers and weak links that end with it.
    virtual QObject* storageContext() = 0;
    virtual QDateTime storageNow() const = 0;
    virtual bool hasUnkeptChanges() const = 0;
    // Runs the writers of text held in place (a card being edited), so a copy holds what the writer sees.
    virtual void writeHeldEdits() = 0;
    // Everything up to now is kept where the script lives: the script is no longer edited.
    virtual void changesKept() = 0;
    // Hands the model as it stands to `take`, after giving the script its title as its name.
    virtual void sealModel(const std::function<void(const QuirewellDocumentModel&)>& take) = 0;
    // Saves the script in place, or keeps a recovery copy, as the writer's Auto-Save setting says.
    virtual QCoro::Task<std::expected<void, ScreenplayDocumentError>> autosaveToFile() = 0;
    // The clock the storage's timers run on; none for the event loop's own.
    virtual std::shared_ptr<NativeSharedClock> storageClock() const = 0;
    // Runs `work` under the watchdog's eye, named `operation`.
    virtual void runWatched(QLatin1StringView operation, const std::function<void()>& work) = 0;

    // The script's model as it stands.
    virtual const QuirewellDocumentModel& scriptModel() const = 0;
    // Puts a whole model that came from where the script lives in place of the script's: a change from
    // `origin` with no undo step, and none of the steps before it (they no longer apply); the script then
    // takes its title as its name.
    virtual void takeModelFromElsewhere(QuirewellDocumentModel model, ScriptChange::Origin origin) = 0;
    // Puts what a shared script's document holds in place of the script's (lines its engine rendered,
    // another writer's fields and cards, the ids its engine chose): a change from another writer told to
    // the views, with no undo step, no change count and no word back to the storage.
    virtual void showSharedModel(QuirewellDocumentModel model) = 0;
    // The script moves (the storage that asks is let go of: nothing of it may be used after the call).
    virtual void moveStorage(ScriptMove move) = 0;
    // The script takes its title as its name, as a script named after its title does (a shared script's);
    // an empty title leaves the name it has.
    virtual void takeTitleAsName() = 0;
    // Shows the writer a notice about where the script is kept.
    virtual void showStorageNotice(const QString& notice) = 0;
    // Where an edit being made comes from: the writer, or an undo or redo replaying it.
    virtual ScriptChange::Origin editOrigin() const = 0;
    // A change applied and told to the views, unstamped and uncounted and with no undo step (a shared
    // board's step as it is made or replayed).
    virtual void showEdit(ScriptChange change) = 0;
    // One step of the script's undo history, standing in the history's present state.
    virtual void addUndoStep(std::function<void()> undo, std::function<void()> redo) = 0;

    // --- The script's file, for a storage that watches it ---

    // The script's file; empty for an untitled script.
    virtual QString scriptFilePath() const = 0;
    // What the document noted of its file on disk, shared with its save jobs.
    virtual std::shared_ptr<ScriptFileOnDisk> fileOnDisk() const = 0;
    // Whether the document's window was made (its file is watched from then on), whether the document
    // closed, and whether a save of it runs (a save looks at the file for itself).
    virtual bool windowMade() const = 0;
    virtual bool documentClosed() const = 0;
    virtual bool saveRunning() const = 0;
    // The file's version read from disk replaces the script's, which is kept as an earlier version when
    // edited: the script is then unedited, without undo, saved when the file was last modified.
    virtual void showVersionOnDisk(QuirewellDocumentModel model, std::optional<QDateTime> modified) = 0;
    // The Save command: writes the script's own file, a failure shown to the writer; true when written.
    virtual QCoro::Task<bool> saveCommand() = 0;
    // Whether the writer can be asked; the question about a change on disk; an error shown to the writer.
    virtual bool canAskWriter() const = 0;
    virtual QCoro::Task<ScreenplayDocumentPrompts::DiskAnswer> askAboutChangeOnDisk() = 0;
    virtual void presentError(const ScreenplayDocumentError& error) = 0;
};

// Where a script lives, as its document sees it: a file on this computer, the cloud or a shared
// script. The document asks its storage, and never which kind it holds; each kind of storage answers
// for itself. A file's (ScriptFileStorage) is the document's own; a cloud script's lives in the cloud area
// and a shared script's in the shared binding's, each made there on the document's ScriptStorageHost and
// handed to the document.
class ScriptStorage {
public:
    explicit ScriptStorage(ScriptStorageHost& host)
        : m_host(host)
    {}
    virtual ~ScriptStorage() = default;

    // The place the script lives, as the location label and the stores name it.
    virtual NativeScriptStorage place() const = 0;

    // --- Editing ---

    // Whether the document keeps the edited mark and takes whole models put back (restores); a shared
    // script's changes live in its engine, and it never shows as edited.
    virtual bool documentKeepsChanges() const { return true; }
    // Whether the document keeps its own undo for changes of these parts; a shared script's undo is its
    // bindings'.
    virtual bool documentKeepsUndo(ScriptChange::Parts parts) const
    {
        Q_UNUSED(parts);
        return true;
    }
    // What the writer may do, given whether the document is frozen (a first share, a move).
    virtual NativeDocumentAccessPolicy accessPolicy(bool frozen) const;
    virtual bool canSaveCopy(const NativeDocumentAccessPolicy& policy) const { return policy.canSave; }
    // The longest title-page image it takes, in UTF-16 units; none for no limit.
    virtual std::optional<qsizetype> titlePageImageLimit() const { return std::nullopt; }
    // Whether the script may take an id of this computer's choosing (a cloud script's is the cloud's).
    virtual bool mayChooseIdentity() const { return true; }
    // Whether its copies on this computer (recovery copies, versions) are kept sealed.
    virtual bool keepsCopiesSealed() const { return false; }

    // A local edit of the element list, applied and counted; `previous` and `next` the lists around it.
    virtual void takeLocalElements(std::optional<EditedRange> editedRange, const ScreenplayElementList& previous,
                                   const ScreenplayElementList& next)
    {
        Q_UNUSED(editedRange);
        Q_UNUSED(previous);
        Q_UNUSED(next);
    }
    // A local change of a field (notes, title page, settings), applied and counted.
    virtual void takeLocalFieldChange() {}
    // A change was counted at `at` (the script is edited): the storage arms what keeps it.
    virtual void changeCounted(const QDateTime& at) { Q_UNUSED(at); }
    // Text held in place changed at `at`.
    virtual void heldEditChanged(const QDateTime& at) { Q_UNUSED(at); }

    // --- A shared script's session ---

    // The session window the views read a shared script through; none for other scripts.
    virtual DocumentSharedWindow* sharedWindow() const { return nullptr; }
    // A shared script's text binding, as the object the editor works the text through; none before the
    // session has one, and for other scripts.
    virtual QObject* sharedEditor() const { return nullptr; }

    // --- Board ---

    // The board side of a shared script's window, none elsewhere; and the session it shows.
    virtual DocumentSharedBoard* board() const { return nullptr; }
    virtual QObject* boardSession() const { return nullptr; }
    // Whether the cards may change now; the first refusal shows the board's notice.
    virtual bool mayChangeCards() { return true; }
    // A local change of the cards that the document applied with no undo step of its own (where
    // documentKeepsUndo says it keeps none): a shared script's storage hands it to the board.
    virtual void takeLocalCards(const JSONArray& before, const JSONArray& after)
    {
        Q_UNUSED(before);
        Q_UNUSED(after);
    }
    // A card's text edit opens and closes. The storage that keeps the cards' undo itself takes the finished
    // edit (true); elsewhere the document writes it as a change of the card.
    virtual void beginCardText(const QString& key) { Q_UNUSED(key); }
    virtual bool finishCardText(const QString& key, const std::pair<QString, QString>& title,
                                const std::pair<QString, QString>& note)
    {
        Q_UNUSED(key);
        Q_UNUSED(title);
        Q_UNUSED(note);
        return false;
    }
    // The board acknowledged a card's restored mark.
    virtual void acknowledgeRestoredCard(const QString& key) { Q_UNUSED(key); }

    // --- Saving ---

    // Whether a save of this kind may write the script (a shared script only saves copies).
    virtual bool maySave(bool copy, bool canSaveCopy) const
    {
        Q_UNUSED(copy);
        Q_UNUSED(canSaveCopy);
        return true;
    }
    // The periodic autosave.
    virtual QCoro::Task<std::expected<void, ScreenplayDocumentError>> autosave() = 0;
    // Keeps the changes now: `then` runs once they are handed over (at once when there are none).
    virtual void keepNow(std::function<void()> then = {})
    {
        if (then)
            then();
    }
    // Completes once every change handed over is kept (at once for a file).
    virtual QCoro::Task<void> drained() { co_return; }
    // Keeps the changes now and completes once they are kept.
    QCoro::Task<void> flush();
    // The status the storage shows in place of the document's own ("Edited", "Saved …"), if any.
    virtual std::optional<QString> statusLabel() const { return std::nullopt; }

    // --- The file on disk ---

    // The watch of the script's own file on this computer; none for a script without one.
    virtual ScriptFileWatch* fileWatch() { return nullptr; }
    // The script's file or window is new (opened in its window, saved, perhaps renamed over): a storage with
    // a file of its own watches the file as it is now.
    virtual void watchFile() {}
    // A save of the script's file at `path` found it changed by another program: a storage with a file of
    // its own settles it with the writer, and `saveAgain` writes over the file when they keep theirs. The
    // save is refused otherwise. An autosave asks once about a change, never beside an open question.
    using SaveAgain = std::function<QCoro::Task<std::expected<void, ScreenplayDocumentError>>()>;
    virtual QCoro::Task<std::expected<void, ScreenplayDocumentError>> settleChangeOnDisk(QString path, bool autosave,
                                                                                         SaveAgain saveAgain);

    // --- Windows and closing ---

    virtual void observeWindow(QObject* window) { Q_UNUSED(window); }
    // Before the document's own question: true when closing may go on. A shared script asks its session
    // (and, through `askToCloseAnyway`, the writer) and ends it; a cloud script keeps its last changes.
    virtual QCoro::Task<bool> prepareToClose(std::function<QCoro::Task<bool>()> askToCloseAnyway) = 0;
    // The document closes.
    virtual void close() {}
    // The document's use ends (closing, or the application quitting).
    virtual void endSession() {}
    // Whether it stays the script's storage through a move beneath it, to `place` (a shared script stays
    // behind its session window, wherever its private copy lives); the storage the move brought then goes.
    virtual bool staysThroughMove(NativeScriptStorage place)
    {
        Q_UNUSED(place);
        return false;
    }
    // Takes up what it serves once a move made it the document's storage, or kept it (a cloud script's
    // storage becomes its sync object's host).
    virtual void attach() {}
    // Stops what it runs for the document (the seal timer) and lets go of its bindings.
    virtual void detach() {}

    // The most UTF-16 units a title-page image may take in a shared script.
    static constexpr qsizetype sharedTitlePageImageLimit = 12'304'384;

protected:
    ScriptStorageHost& m_host;
};
