#pragma once

#include "automerge/AutomergeActorId.h"
#include "automerge/AutomergeChange.h"
#include "automerge/AutomergeCursor.h"
#include "automerge/AutomergeEdits.h"
#include "automerge/AutomergeError.h"
#include "automerge/AutomergeHeads.h"
#include "automerge/AutomergePatch.h"
#include "automerge/AutomergeTree.h"
#include "automerge/AutomergeValue.h"
#include "platform/JSONValue.h"
#include "automerge/AutomergeEngine.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <expected>
#include <memory>
#include <optional>

class AutomergeHost;

// One Automerge document: maps, lists and text objects under a root map, and the history of changes
// that made them. A document belongs to its host's thread (AutomergeHost); every operation from another
// thread fails with a WrongThread error.
//
// Text is indexed in UTF-16 code units (QString indices), always. Edits gather into one open change;
// commit() closes it with a message and a time. Operations that read history (heads, save, the encoded
// changes, fork, merge, applying changes) first close an open change without message or time, as the
// library does. A splice index inside a surrogate pair is moved past the pair by the library: callers
// keep splices on whole characters. Text and keys with lone surrogates are refused (InvalidArgument),
// as the library would replace them.
//
// Reads take optional heads: without them they read the document as it is now, with them as it stood
// at those heads. Forms that differ from the library's other bindings are listed in AutomergeForms.h.
//
//     auto host = AutomergeHost::forThisThread();
//     auto doc = AutomergeDocument::create(*host);
//     auto text = doc->putObject(AutomergeObjectId::root(), QStringLiteral("title"), AutomergeObjectType::Text);
//     doc->splice(*text, 0, 0, QStringLiteral("Act One"));
//     doc->commit(QStringLiteral("Title"), QDateTime::currentDateTimeUtc());
//     QByteArray saved = *doc->save();
class AutomergeDocument {
public:
    template<typename T> using Result = std::expected<T, AutomergeError>;

    // An empty document with `actor`, or a random actor the library picks.
    static Result<AutomergeDocument> create(const std::shared_ptr<AutomergeHost>& host,
                                            const std::optional<AutomergeActorId>& actor = std::nullopt);
    // A document from saved bytes (a saved document, change chunks, or both).
    static Result<AutomergeDocument> load(const std::shared_ptr<AutomergeHost>& host, const QByteArray& bytes,
                                          const std::optional<AutomergeActorId>& actor = std::nullopt);

    AutomergeDocument(AutomergeDocument&& other) noexcept;
    AutomergeDocument& operator=(AutomergeDocument&& other) noexcept;
    AutomergeDocument(const AutomergeDocument&) = delete;
    AutomergeDocument& operator=(const AutomergeDocument&) = delete;
    ~AutomergeDocument();

    const std::shared_ptr<AutomergeHost>& host() const { return m_host; }
    // Who this copy's changes are made by; fixed for the document's life.
    AutomergeActorId actor() const { return m_actor; }
    // Changes whenever anything may have changed the document's content, and no two documents of the
    // process share one: an equal stamp means the same content, known without a call into the engine.
    quint64 stamp() const { return m_stamp; }
    // How many operations the open change holds (made, not yet committed).
    Result<qint64> pendingOperations() const;

    // Reading. `get` gives nothing for a missing key or index.
    Result<std::optional<AutomergeValue>> get(const AutomergeObjectId& object, const AutomergeProp& prop,
                                              const std::optional<AutomergeHeads>& at = std::nullopt) const;
    // Every value a key (or list index) holds at once, the one `get` gives last: writers who set it
    // concurrently each leave theirs beside the others until a later write replaces them all. Empty
    // for a missing key. Not kept between calls.
    Result<QList<AutomergeValue>> conflicts(const AutomergeObjectId& object, const AutomergeProp& prop,
                                            const std::optional<AutomergeHeads>& at = std::nullopt) const;
    Result<QStringList> keys(const AutomergeObjectId& map,
                             const std::optional<AutomergeHeads>& at = std::nullopt) const;
    Result<QMap<QString, AutomergeValue>> entries(const AutomergeObjectId& map,
                                                  const std::optional<AutomergeHeads>& at = std::nullopt) const;
    Result<QList<AutomergeValue>> values(const AutomergeObjectId& list,
                                         const std::optional<AutomergeHeads>& at = std::nullopt) const;
    // Every item of a list and, for an item that is a map, the values of `keys` in it (none for a
    // missing key), in one crossing into the engine.
    struct ItemFields {
        AutomergeValue item;
        std::optional<QList<std::optional<AutomergeValue>>> fields; // for map items only
    };
    Result<QList<ItemFields>> itemFields(const AutomergeObjectId& list, const QStringList& keys,
                                         const std::optional<AutomergeHeads>& at = std::nullopt) const;
    // Items of a list or map, or UTF-16 code units of a text.
    Result<qint64> length(const AutomergeObjectId& object,
                          const std::optional<AutomergeHeads>& at = std::nullopt) const;
    Result<QString> text(const AutomergeObjectId& text, const std::optional<AutomergeHeads>& at = std::nullopt) const;
    // The keys and indices that lead from the root to the object as the document stands, or nothing
    // when it is no longer reachable (something above it was removed). An object the document never
    // held is refused (Library).
    Result<std::optional<QList<AutomergeProp>>> pathTo(const AutomergeObjectId& object) const;
    // The object as JSON: maps as objects, lists as arrays, texts as strings, counters as numbers.
    // Fails with UnexpectedAnswer on timestamps and bytes, which have no JSON form.
    Result<JSONValue> toJson(const AutomergeObjectId& object = AutomergeObjectId::root(),
                             const std::optional<AutomergeHeads>& at = std::nullopt) const;

    // The object and everything under it in one crossing into the engine, where reading it key by key
    // crosses once a value (a 120-page script: a quarter of a second against a twentieth). Not kept
    // between calls.
    Result<AutomergeTree> tree(const AutomergeObjectId& object = AutomergeObjectId::root(),
                               const std::optional<AutomergeHeads>& at = std::nullopt) const;

    // Reads along each path from `object` (keys and indices, step by step) in one call and keeps the
    // answers for the reads that follow, until the document changes: a list at a path's end also gives
    // its length, a text its content when `withTexts`. Nothing is read that the steps would not read; a
    // failure is left for the reads themselves to meet.
    void readAhead(const AutomergeObjectId& object, const QList<QList<AutomergeProp>>& paths,
                   bool withTexts = false) const;
    // The same with each path from its own object: path i from origins[i] (as many as paths).
    void readAhead(const QList<AutomergeObjectId>& origins, const QList<QList<AutomergeProp>>& paths,
                   bool withTexts = false) const;

    // Cursors. `position` is an index in UTF-16 code units; the length gives the end cursor.
    Result<AutomergeCursor> cursor(const AutomergeObjectId& sequence, qint64 position,
                                   const std::optional<AutomergeHeads>& at = std::nullopt,
                                   AutomergeCursorMove move = AutomergeCursorMove::After) const;
    // The cursors of `count` positions from `from`, in one crossing into the engine.
    Result<QList<AutomergeCursor>> cursors(const AutomergeObjectId& sequence, qint64 from, qint64 count,
                                           const std::optional<AutomergeHeads>& at = std::nullopt,
                                           AutomergeCursorMove move = AutomergeCursorMove::After) const;
    Result<qint64> cursorPosition(const AutomergeObjectId& sequence, const AutomergeCursor& cursor,
                                  const std::optional<AutomergeHeads>& at = std::nullopt) const;

    // Writing, into the open change.
    Result<void> put(const AutomergeObjectId& object, const AutomergeProp& prop, const AutomergeScalar& value);
    // A new empty map, list or text at `prop`.
    Result<AutomergeObjectId> putObject(const AutomergeObjectId& object, const AutomergeProp& prop,
                                        AutomergeObjectType type);
    Result<void> insert(const AutomergeObjectId& list, qint64 index, const AutomergeScalar& value);
    Result<AutomergeObjectId> insertObject(const AutomergeObjectId& list, qint64 index, AutomergeObjectType type);
    // Removes a key of a map or an item of a list.
    Result<void> remove(const AutomergeObjectId& object, const AutomergeProp& prop);
    // Replaces `removeCount` UTF-16 code units of a text from `index` with `insert`.
    Result<void> splice(const AutomergeObjectId& text, qint64 index, qint64 removeCount, const QString& insert);
    // The edits in order, in one crossing into the engine; the ids of the objects they made, in the order
    // made. Every edit is checked as its single write would be before any goes in. An edit the library
    // refuses ends the rest: those before it stay in the open change, as they would one by one.
    Result<QList<AutomergeObjectId>> apply(const AutomergeEdits& edits);
    // Closes the open change; nothing when it holds no operation. The time is kept in whole seconds;
    // without one the change records the epoch.
    Result<std::optional<AutomergeChangeHash>> commit(const std::optional<QString>& message = std::nullopt,
                                                      const std::optional<QDateTime>& time = std::nullopt);

    // History.
    Result<AutomergeHeads> heads();
    // Every change hash, in the library's order (each after its dependencies).
    Result<QList<AutomergeChangeHash>> history();
    // The change with that hash, or nothing when the document does not hold it.
    Result<std::optional<AutomergeChange>> change(const AutomergeChangeHash& hash);
    // Whether the document holds the change, without reading its bytes.
    Result<bool> holdsChange(const AutomergeChangeHash& hash);
    // The change with that hash as its metadata says, its bytes left empty: what walking the history needs
    // (dependencies, start op) without decoding the change. Nothing when the document does not hold it.
    Result<std::optional<AutomergeChange>> changeMetadata(const AutomergeChangeHash& hash);
    // The changes that `heads` do not cover, encoded as change chunks end to end.
    Result<QByteArray> encodeChangesSince(const AutomergeHeads& heads);
    Result<QByteArray> save();
    // The same saved document with its columns left uncompressed: several times quicker to make than
    // save(), and larger. Change chunks from encodeChangesSince may follow either form: the bytes
    // load as one document.
    Result<QByteArray> saveUncompressed();

    // Takes in a saved document or change chunks. Changes whose dependencies are missing wait inside
    // the document until they arrive.
    Result<void> applyEncodedChanges(const QByteArray& bytes);
    // The same, with the patches that turn the document as it was into the document as it is.
    Result<QList<AutomergePatch>> applyEncodedChangesWithPatches(const QByteArray& bytes);
    Result<void> merge(AutomergeDocument& other);
    // The patches that turn the document as it stood at `from` into the document as it stood at `to`
    // (any two states of its history), their paths read at `to`. Heads the document does not hold are
    // not refused: the library reads them as an empty document, so callers check them first. The
    // library rebuilds the document at `from` for it: the cost grows with the history.
    Result<QList<AutomergePatch>> diff(const AutomergeHeads& from, const AutomergeHeads& to);
    Result<QList<AutomergePatch>> mergeWithPatches(AutomergeDocument& other);

    // Edits straight on a document, with what a fork would give: `startPatches` marks the document as it
    // is; `patchesSinceStart` closes the open change and gives the patches from the mark to now, the
    // same as applying the new changes to a copy at the mark; `rollback` drops the open change's
    // operations. While `holdOpenChange(true)` is in force, every operation that would close the open
    // change (commit, heads, history, changes, save, applying, merging, forks) is refused with
    // InvalidArgument, so that a rollback always drops all of an edit.
    Result<void> startPatches();
    Result<QList<AutomergePatch>> patchesSinceStart();
    Result<void> rollback();
    void holdOpenChange(bool held) { m_openChangeHeld = held; }

    // A copy at the current heads, or exactly at `heads` (whose changes must all be held); with
    // `actor`, or a random one.
    Result<AutomergeDocument> fork(const std::optional<AutomergeActorId>& actor = std::nullopt);
    Result<AutomergeDocument> forkAt(const AutomergeHeads& heads,
                                     const std::optional<AutomergeActorId>& actor = std::nullopt);

private:
    AutomergeDocument(std::shared_ptr<AutomergeHost> host, AutomergeEngineHandle handle, AutomergeActorId actor);

    static Result<AutomergeDocument> adopt(const std::shared_ptr<AutomergeHost>& host,
                                           std::expected<AutomergeEngineHandle, JavaScriptError> handle);
    Result<void> usable() const;
    // usable(), and not holding its open change.
    Result<void> closable() const;
    Result<void> sameHost(const AutomergeDocument& other) const;
    AutomergeError failed(const JavaScriptError& error) const;
    // Calls a method of the library's document object.
    template<typename R = JSONValue>
    Result<R> method(const QString& name, const AutomergeEngineArguments& arguments = {}) const;
    // Calls a function of the glue with this document first.
    template<typename R = JSONValue> Result<R> glue(const QString& name, AutomergeEngineArguments arguments = {}) const;
    void release();
    // readAhead from `object`, or path i from origins[i] when there is none.
    void readAheadFrom(const AutomergeObjectId* object, const QList<AutomergeObjectId>& origins,
                       const QList<QList<AutomergeProp>>& paths, bool withTexts) const;

    // What the document answered since it last changed: an edit reads the same few lines several times,
    // and every read crosses into the engine. Anything that changes the document drops it all.
    struct Reads {
        QHash<QString, std::optional<AutomergeValue>> values;                // object and prop
        QHash<QString, std::pair<AutomergeObjectId, AutomergeProp>> parents; // object: where it was read
        QHash<QString, QString> texts;
        QHash<QString, qint64> lengths;
        QHash<QString, AutomergeCursor> cursors; // object, position and move
        std::optional<AutomergeHeads> heads;
    };
    // The open change since startPatches while all it holds is one text splice, whose patches are
    // known without the package's diff (which walks far more of a large document than a keystroke
    // touched); `path` leads from the root to the text, read while nothing has changed it since.
    struct OneSplice {
        AutomergeObjectId text;
        QList<AutomergePathElement> path;
        qint64 index = 0;
        qint64 remove = 0;
        QString insert;
    };
    enum class Since {
        NotStarted,
        Nothing,
        OneSplice,
        NewMaps,
        More
    };
    bool keeps() const;
    void changed();
    void noteSplice(const AutomergeObjectId& text, qint64 index, qint64 removeCount, const QString& insert);
    std::optional<QList<AutomergePathElement>> pathOf(const AutomergeObjectId& object) const;
    QList<AutomergePatch> splicePatches() const;
    QList<AutomergePatch> withSplice(QList<AutomergePatch> newMaps, qsizetype listDepth) const;
    static std::optional<QList<AutomergePatch>> newMapPatches(const AutomergeEdits& edits,
                                                              const QList<AutomergeObjectId>& made,
                                                              const QList<AutomergePathElement>& listPath);
    void remember(const QString& key, const AutomergeObjectId& object, const AutomergeProp& prop,
                  const std::optional<AutomergeValue>& value) const;

    std::shared_ptr<AutomergeHost> m_host;
    AutomergeEngineHandle m_handle;
    AutomergeActorId m_actor;
    bool m_openChangeHeld = false;
    mutable Reads m_reads;
    Since m_since = Since::NotStarted;
    OneSplice m_splice;
    QList<AutomergePatch> m_newMaps; // the patches of the open change, when it only added maps (Since::NewMaps)
    quint64 m_stamp = 0;
};
