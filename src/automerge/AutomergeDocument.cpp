/*
 * Carries reads, edits and history calls to an Automerge document living in a JavaScript engine,
 * and turns the answers into typed values or errors. method() calls the library's document itself,
 * while glue() calls a helper under QwAutomerge with the document as first argument. Reads of the
 * current state are kept in m_reads until changed() drops them, which each content change calls
 * before it reaches the library. Between startPatches() and patchesSinceStart(), m_since records
 * whether the edits are simple enough for their patches to be built here rather than by the
 * library's diff.
 */
#include "automerge/AutomergeDocument.h"

#include "automerge/AutomergeForms.h"
#include "automerge/AutomergeHost.h"
#include "automerge/AutomergeLog.h"

#include <atomic>
#include <utility>

namespace {

AutomergeError invalid(const QString& message)
{
    return {AutomergeError::Kind::InvalidArgument, message};
}

AutomergeError illFormed()
{
    return invalid(QStringLiteral("The text holds a lone surrogate, which an Automerge document cannot store."));
}

bool wellFormed(const AutomergeProp& prop)
{
    // An index passes: only a map key carries text that could be ill formed.
    const QString* key = std::get_if<QString>(&prop);
    return !key || AutomergeForms::isWellFormed(*key);
}

AutomergeError negative()
{
    return invalid(QStringLiteral("An index or count below zero names no place in a document."));
}

bool isNegative(const AutomergeProp& prop)
{
    const qint64* index = std::get_if<qint64>(&prop);
    return index && *index < 0;
}

AutomergeError noTables()
{
    return invalid(QStringLiteral("Tables cannot be made in an Automerge document."));
}

// Why a write would be refused before it reaches the library, if it would.
std::optional<AutomergeError> refusal(const AutomergeEdits::Edit& edit)
{
    using Kind = AutomergeEdits::Kind;
    // Null unless the value is a string, so scalars of other types skip the surrogate check at the
    // end.
    const QString* string = std::get_if<QString>(&edit.value);
    switch (edit.kind) {
    case Kind::PutObject:
    case Kind::InsertObject:
        if (edit.type == AutomergeObjectType::Table)
            return noTables();
        break;
    case Kind::Put:
    case Kind::Insert:
        break;
    case Kind::Splice:
        if (edit.removeCount < 0)
            return negative();
        if (!AutomergeForms::isWellFormed(edit.text))
            return illFormed();
        break;
    }
    // These checks hold for every kind, so they stand after the switch: a splice at index -1 with
    // nothing to remove passes the cases above and is refused here.
    if (isNegative(edit.prop))
        return negative();
    if (!wellFormed(edit.prop) || (string && !AutomergeForms::isWellFormed(*string)))
        return illFormed();
    return std::nullopt;
}

JSONValue headsOrNull(const std::optional<AutomergeHeads>& at)
{
    // Glue functions get the heads as a fixed argument, with null for the current state. Calls
    // straight to the library leave the argument out instead, as in keys() and length().
    return at ? AutomergeForms::heads(*at) : JSONValue();
}

JSONValue actorOrNull(const std::optional<AutomergeActorId>& actor)
{
    return actor ? JSONValue(actor->hex()) : JSONValue();
}

JSONValue number(qint64 value)
{
    // Numbers cross to JavaScript as doubles, which hold whole numbers exactly up to 2 to the
    // power 53.
    return double(value);
}

template<typename T> std::expected<T, AutomergeError> unexpectedNumber()
{
    return std::unexpected(AutomergeError{AutomergeError::Kind::UnexpectedAnswer,
                                          QStringLiteral("The Automerge library answered with a malformed number.")});
}

std::expected<qint64, AutomergeError> count(const JSONValue& value)
{
    const double* number = value.as<double>();
    // Accepts whole numbers from zero up: 3.0 gives 3, while 2.5 differs from its truncation 2 and
    // is refused like a negative number or an answer that is no number.
    if (!number || *number < 0 || *number != qint64(*number))
        return unexpectedNumber<qint64>();
    return qint64(*number);
}

// Keys of the read cache; the separators cannot occur in an object id.
QString readKey(const AutomergeObjectId& object, const AutomergeProp& prop)
{
    // Keys and indexes use different separators, so that the map key "3" and the list index 3 of
    // the same object id do not share an entry.
    if (const QString* key = std::get_if<QString>(&prop))
        return object.text() + u'\x1f' + *key;
    return object.text() + u'\x1e' + QString::number(std::get<qint64>(prop));
}

// Past this many remembered answers (a whole script read at once) the cache starts again.
constexpr qsizetype ReadsKept = 100'000;

bool splitsPair(QStringView text, qint64 at)
{
    // Offsets 0 and size() have a unit on one side only and split nothing. With a pair at units 4
    // and 5, only offset 5 splits it; 4 and 6 lie around it.
    return at > 0 && at < text.size() && text[at - 1].isHighSurrogate() && text[at].isLowSurrogate();
}

template<typename R> constexpr AutomergeEngineAnswer answerFor()
{
    // The form asked for follows from the type the caller wants. Anything other than JSON or bytes
    // is asked for as a handle, so a new answer type needs its own branch here.
    if constexpr (std::same_as<R, JSONValue>)
        return AutomergeEngineAnswer::Json;
    else if constexpr (std::same_as<R, QByteArray>)
        return AutomergeEngineAnswer::Bytes;
    else
        return AutomergeEngineAnswer::Handle;
}

// One call into the engine the host's library runs in, its answer read as R.
template<typename R>
std::expected<R, JavaScriptError> engineCall(AutomergeHost& host, const AutomergeEngineHandle* target,
                                             const QString& path, const AutomergeEngineArguments& arguments)
{
    auto result = host.engine().call(target, path, arguments, answerFor<R>());
    if (!result)
        return std::unexpected(std::move(result.error()));
    // The result is a variant, and its alternative must be the one answerFor() asked for. Another
    // one becomes a conversion error, where reading it unchecked would throw.
    R* read = std::get_if<R>(&*result);
    if (!read)
        return std::unexpected(JavaScriptError{JavaScriptError::Kind::Conversion,
                                               QStringLiteral("The engine answered in another form than asked.")});
    return std::move(*read);
}

// Stamps of document contents, unique in the process.
quint64 nextStamp()
{
    // Counts up before returning, so the first stamp is 1. The atomic keeps stamps distinct when
    // documents are made on several threads.
    static std::atomic<quint64> last{0};
    return ++last;
}

} // namespace

AutomergeDocument::AutomergeDocument(std::shared_ptr<AutomergeHost> host, AutomergeEngineHandle handle,
                                     AutomergeActorId actor)
    : m_host(std::move(host))
    , m_handle(std::move(handle))
    , m_actor(std::move(actor))
    , m_stamp(nextStamp())
{}

// The handle is exchanged for an empty one, so the source's destructor frees nothing and its later
// calls fail in usable(). The contents keep their stamp in the new object, and the source, which
// no longer has them, takes a fresh one.
AutomergeDocument::AutomergeDocument(AutomergeDocument&& other) noexcept
    : m_host(std::move(other.m_host))
    , m_handle(std::exchange(other.m_handle, AutomergeEngineHandle{}))
    , m_actor(std::move(other.m_actor))
    , m_openChangeHeld(std::exchange(other.m_openChangeHeld, false))
    , m_reads(std::exchange(other.m_reads, Reads{}))
    , m_since(std::exchange(other.m_since, Since::NotStarted))
    , m_splice(std::exchange(other.m_splice, OneSplice{}))
    , m_newMaps(std::exchange(other.m_newMaps, {}))
    , m_stamp(std::exchange(other.m_stamp, nextStamp()))
{}

AutomergeDocument& AutomergeDocument::operator=(AutomergeDocument&& other) noexcept
{
    // Moving a document onto itself would otherwise free it in release() before its handle could
    // be taken over.
    if (this != &other) {
        // Must come before m_host and m_handle are overwritten, since freeing the old document
        // needs both.
        release();
        m_host = std::move(other.m_host);
        m_handle = std::exchange(other.m_handle, AutomergeEngineHandle{});
        m_actor = std::move(other.m_actor);
        m_openChangeHeld = std::exchange(other.m_openChangeHeld, false);
        m_reads = std::exchange(other.m_reads, Reads{});
        m_since = std::exchange(other.m_since, Since::NotStarted);
        m_splice = std::exchange(other.m_splice, OneSplice{});
        m_newMaps = std::exchange(other.m_newMaps, {});
        m_stamp = std::exchange(other.m_stamp, nextStamp());
    }
    return *this;
}

AutomergeDocument::~AutomergeDocument()
{
    release();
}

void AutomergeDocument::release()
{
    // A moved-from document ends here, as does one that was released before.
    if (!m_host || m_handle.isEmpty())
        return;
    // The library's memory is not the garbage collector's: a document is freed explicitly.
    if (!m_host->isOwnerThread())
        qCCritical(lcAutomerge)
            << "An Automerge document was destroyed on a thread that does not own it; its memory stays";
    else {
        // A terminated engine is not asked to run free, but its handle is still given back. The
        // order matters in the other case: free is called on the handle, so the handle has to be
        // released after it.
        if (!m_host->isTerminated())
            (void)m_host->engine().call(&m_handle, QStringLiteral("free"), {}, AutomergeEngineAnswer::Nothing);
        m_host->engine().release(m_handle);
    }
    // Emptied so that a second release() does nothing.
    m_handle = AutomergeEngineHandle{};
}

// Kept answers serve the owner thread only: a call from another thread still fails as it always did.
bool AutomergeDocument::keeps() const
{
    // Also false for a moved-from document, whose host is null.
    return m_host && m_host->isOwnerThread();
}

void AutomergeDocument::changed()
{
    if (!keeps())
        return; // a call from another thread changes nothing
    // Everything read so far may be out of date, cursors and heads included, and the new stamp
    // marks the contents as different.
    m_reads = Reads{};
    m_stamp = nextStamp();
    // From here the library's diff has to describe the edits. noteSplice() and apply() call this
    // first and then narrow the state again when they can describe the edit themselves.
    if (m_since != Since::NotStarted)
        m_since = Since::More;
}

void AutomergeDocument::remember(const QString& key, const AutomergeObjectId& object, const AutomergeProp& prop,
                                 const std::optional<AutomergeValue>& value) const
{
    // The whole of m_reads goes, not just the values: parent links, texts, lengths, cursors and
    // heads start again with them. This costs only further calls to the library.
    if (m_reads.values.size() >= ReadsKept)
        m_reads = Reads{};
    m_reads.values.insert(key, value);
    // A child object also records which object and key hold it; pathOf() climbs by these links.
    // Scalars and absent values have no place to record.
    if (const AutomergeObject* child = value ? std::get_if<AutomergeObject>(&*value) : nullptr)
        m_reads.parents.insert(child->id.text(), {object, prop});
}

// Only answers read from the document as it is now are remembered, so each step names the object that
// the key or index holds now: the path the package's own patches would resolve to.
std::optional<QList<AutomergePathElement>> AutomergeDocument::pathOf(const AutomergeObjectId& object) const
{
    QList<AutomergePathElement> path;
    AutomergeObjectId at = object;
    while (!at.isRoot()) {
        const auto parent = m_reads.parents.constFind(at.text());
        // An object whose holder was not read has no known path, and the caller falls back on the
        // library's diff. The length limit ends the climb even if the links formed a ring.
        if (parent == m_reads.parents.cend() || path.size() > 64)
            return std::nullopt;
        path.prepend({parent->first, parent->second});
        at = parent->first;
    }
    return path;
}

// What the package's diff gives for one splice: the inserted text, then the removed units after it.
QList<AutomergePatch> AutomergeDocument::splicePatches() const
{
    // Replacing 2 units at index 5 by "abc" gives a text splice at 5 and then a deletion of 2
    // units at 8, because the second patch applies once the three new units are in. Either patch
    // is left out when it would be empty.
    QList<AutomergePatch> patches;
    if (!m_splice.insert.isEmpty()) {
        AutomergePatch inserted;
        inserted.action = AutomergePatch::Action::SpliceText;
        inserted.path = m_splice.path;
        inserted.object = m_splice.text;
        inserted.prop = m_splice.index;
        inserted.text = m_splice.insert;
        patches.append(std::move(inserted));
    }
    if (m_splice.remove > 0) {
        AutomergePatch removed;
        removed.action = AutomergePatch::Action::Delete;
        removed.path = m_splice.path;
        removed.object = m_splice.text;
        removed.prop = m_splice.index + m_splice.insert.size();
        removed.length = m_splice.remove;
        patches.append(std::move(removed));
    }
    return patches;
}

// What the package's diff gives for edits that only add new maps to one list whose place the kept reads
// show, one block of them from one index (a Return, a paste of lines): the insertion, then each map's keys
// in the order they were written, then its text's content. Nothing for edits of another shape.
std::optional<QList<AutomergePatch>> AutomergeDocument::newMapPatches(const AutomergeEdits& edits,
                                                                      const QList<AutomergeObjectId>& made,
                                                                      const QList<AutomergePathElement>& listPath)
{
    using Kind = AutomergeEdits::Kind;
    // Works in two passes: the first checks each edit against the one accepted shape and gathers
    // maps and fields, the second writes the patches. Any edit that does not fit returns nothing,
    // and the caller then leaves the patches to the library's diff.
    const QList<AutomergeEdits::Edit>& all = edits.edits();
    // The first edit fixes the list and the starting index. The list must have existed before
    // these edits, since listPath comes from what was known before they ran.
    if (all.isEmpty() || all.first().kind != Kind::InsertObject || all.first().target.isMade()
        || all.first().type != AutomergeObjectType::Map || !std::holds_alternative<qint64>(all.first().prop))
        return std::nullopt;
    const AutomergeObjectId list = all.first().target.id();
    const qint64 from = std::get<qint64>(all.first().prop);
    if (from < 0)
        return std::nullopt;
    struct Field {
        QString key;
        AutomergeValue value;
        std::optional<QString> text; // a text object's content
    };
    struct NewMap {
        AutomergeObjectId id;
        QList<Field> fields;
    };
    QList<NewMap> maps;
    // Keyed by position in `made`, which is also how a later edit names the text it writes into.
    QHash<qsizetype, std::pair<qsizetype, qsizetype>> texts; // a made text: its map and field
    qsizetype madeSoFar = 0;
    // Scalars of other types are left to the library's diff.
    const auto plainScalar = [](const AutomergeScalar& v) {
        return std::holds_alternative<std::nullptr_t>(v) || std::holds_alternative<bool>(v)
            || std::holds_alternative<qint64>(v) || std::holds_alternative<double>(v)
            || std::holds_alternative<QString>(v);
    };
    const auto asciiKey = [](const AutomergeProp& prop) {
        const QString* key = std::get_if<QString>(&prop);
        if (!key || key->isEmpty())
            return false;
        for (QChar c : *key)
            if (c.unicode() >= 0x80)
                return false;
        return true;
    };
    for (const AutomergeEdits::Edit& edit : all) {
        switch (edit.kind) {
        case Kind::InsertObject: {
            // Each map must land right after the one before: starting from 4, the next indexes
            // must be 5 and 6. A second insertion at 4 would push the first map down, and the
            // block would no longer be in the order of the edits.
            if (edit.target.isMade() || edit.target.id() != list || edit.type != AutomergeObjectType::Map
                || edit.prop != AutomergeProp(from + maps.size()) || madeSoFar >= made.size())
                return std::nullopt;
            maps.append({made[madeSoFar], {}});
            ++madeSoFar;
            break;
        }
        case Kind::Put:
        case Kind::PutObject: {
            // Only into the map made last, each key once.
            const bool lastMap = edit.target.isMade() && !maps.isEmpty() && !texts.contains(edit.target.made())
                && made.value(edit.target.made()) == maps.last().id;
            if (!lastMap || !asciiKey(edit.prop))
                return std::nullopt;
            const QString key = std::get<QString>(edit.prop);
            // A key written twice would call for one patch with the final value, not two, so it is
            // left to the diff.
            for (const Field& field : maps.last().fields)
                if (field.key == key)
                    return std::nullopt;
            if (edit.kind == Kind::Put) {
                if (!plainScalar(edit.value))
                    return std::nullopt;
                maps.last().fields.append(
                    {key, std::visit([](const auto& v) -> AutomergeValue { return v; }, edit.value), {}});
            } else {
                // One text a map: the package gives a map's own keys first, then what its objects hold.
                for (const Field& field : maps.last().fields)
                    if (field.text)
                        return std::nullopt;
                if (edit.type != AutomergeObjectType::Text || madeSoFar >= made.size())
                    return std::nullopt;
                // Recorded before the field is appended, so that the present size is the index it
                // will get. A text that is the third field of the second map is stored as map 1,
                // field 2.
                texts.insert(madeSoFar, {maps.size() - 1, maps.last().fields.size()});
                maps.last().fields.append(
                    {key, AutomergeObject{AutomergeObjectType::Text, made[madeSoFar]}, QString()});
                ++madeSoFar;
            }
            break;
        }
        case Kind::Splice: {
            // One splice into an empty text just made.
            const auto found = edit.target.isMade() ? texts.constFind(edit.target.made()) : texts.cend();
            // Only the text of the latest map qualifies, and only an insertion at 0 that removes
            // nothing, so the edit's text is the whole content.
            if (found == texts.cend() || found->first != maps.size() - 1 || edit.prop != AutomergeProp(qint64(0))
                || edit.removeCount != 0)
                return std::nullopt;
            Field& field = maps[found->first].fields[found->second];
            // Text already there means an earlier splice, and two splices are not joined here.
            if (!field.text || !field.text->isEmpty())
                return std::nullopt;
            field.text = edit.text;
            break;
        }
        case Kind::Insert:
            return std::nullopt;
        }
    }
    // Every object the library made must have been accounted for; otherwise ids and edits do not
    // line up.
    if (madeSoFar != made.size() || maps.isEmpty())
        return std::nullopt;

    QList<AutomergePatch> patches;
    AutomergePatch inserted;
    inserted.action = AutomergePatch::Action::Insert;
    inserted.path = listPath;
    inserted.object = list;
    inserted.prop = from;
    // One insertion carries all the maps in list order, however many edits made them.
    for (const NewMap& map : maps)
        inserted.values.append(AutomergeObject{AutomergeObjectType::Map, map.id});
    patches.append(std::move(inserted));
    for (qsizetype k = 0; k < maps.size(); ++k) {
        QList<AutomergePathElement> mapPath = listPath;
        // The path uses the index after the whole block is in: with `from` at 4, the second map
        // stands at 5.
        mapPath.append({list, AutomergeProp(from + k)});
        for (const Field& field : maps[k].fields) {
            AutomergePatch put;
            put.action = AutomergePatch::Action::Put;
            put.path = mapPath;
            put.object = maps[k].id;
            put.prop = field.key;
            put.values = {field.value};
            patches.append(std::move(put));
        }
        // A second loop, so that all the keys of a map come before the content of its text. An
        // empty text adds no patch here, as its Put above already says that it exists.
        for (const Field& field : maps[k].fields) {
            if (field.text && !field.text->isEmpty()) {
                AutomergePatch spliced;
                spliced.action = AutomergePatch::Action::SpliceText;
                spliced.path = mapPath;
                spliced.path.append({maps[k].id, AutomergeProp(field.key)});
                spliced.object = std::get<AutomergeObject>(field.value).id;
                spliced.prop = qint64(0);
                spliced.text = *field.text;
                patches.append(std::move(spliced));
            }
        }
    }
    return patches;
}

// The patches of new maps inserted after one splice into a text under the same list: the package's diff
// gives each object's patches in the order the objects were made, so the list's insertion comes first,
// then the splice (that text is older than the maps just made, younger than the list that holds its line),
// its path at the line's index once the maps are in, then the maps' own patches.
QList<AutomergePatch> AutomergeDocument::withSplice(QList<AutomergePatch> newMaps, qsizetype listDepth) const
{
    // newMapPatches() always puts the insertion first. Its index and size are copied now because
    // the patch is moved away further down.
    const AutomergePatch& inserted = newMaps.first();
    const qint64 from = std::get<qint64>(inserted.prop);
    const qint64 count = inserted.values.size();
    QList<AutomergePatch> spliced = splicePatches();
    for (AutomergePatch& patch : spliced) {
        qint64& line = std::get<qint64>(patch.path[listDepth].prop);
        if (line >= from)
            line += count;
    }
    QList<AutomergePatch> patches;
    patches.reserve(newMaps.size() + spliced.size());
    patches.append(std::move(newMaps.first()));
    patches.append(std::move(spliced));
    // Starts at 1, since the insertion at 0 has already been moved out ahead of the splice.
    for (qsizetype k = 1; k < newMaps.size(); ++k)
        patches.append(std::move(newMaps[k]));
    return patches;
}

// Called before the splice is made, while the reads still describe the text it goes into.
void AutomergeDocument::noteSplice(const AutomergeObjectId& text, qint64 index, qint64 removeCount,
                                   const QString& insert)
{
    if (!keeps())
        return;
    // Taken before changed() turns the state into More. A splice is described here only if it is
    // the first edit since startPatches(); a second one finds OneSplice and goes to the diff.
    const Since before = m_since;
    std::optional<QList<AutomergePathElement>> path;
    bool whole = false;
    if (before == Since::Nothing && (removeCount > 0 || !insert.isEmpty())) {
        // The library moves a splice that would cut a surrogate pair; its patch then says what it did.
        const auto current = m_reads.texts.constFind(text.text());
        // Needs the text in the kept reads, as the range and both ends of the removal are checked
        // against it. Without a kept text the splice still happens, but its patches come from the
        // library.
        whole = current != m_reads.texts.cend() && index + removeCount <= current->size()
            && !splitsPair(*current, index) && !splitsPair(*current, index + removeCount);
        if (whole)
            path = pathOf(text);
    }
    // Comes after the text and path were looked up, because it empties the reads they are found
    // in.
    changed();
    if (whole && path) {
        // Overrides the More that changed() has just set, as this one splice is fully known.
        m_since = Since::OneSplice;
        m_splice = OneSplice{text, *path, index, removeCount, insert};
    }
}

AutomergeDocument::Result<void> AutomergeDocument::usable() const
{
    // A moved-from document has neither host nor handle, and the helpers below use both without
    // checking again.
    if (!m_host || m_handle.isEmpty())
        return std::unexpected(invalid(QStringLiteral("The Automerge document was moved away.")));
    return {};
}

AutomergeDocument::Result<void> AutomergeDocument::closable() const
{
    // Asked before calls that would close the open change. While the change is held they are
    // refused here, before the library is reached or any kept read is dropped.
    if (m_openChangeHeld)
        return std::unexpected(
            invalid(QStringLiteral("The document's open change is held; it cannot be closed here.")));
    return usable();
}

AutomergeError AutomergeDocument::failed(const JavaScriptError& error) const
{
    // The host is told of each engine failure as well as the caller. It is used unchecked, so
    // callers must have passed usable() first.
    AutomergeError result = AutomergeError::fromJavaScript(error);
    m_host->noteError(result);
    return result;
}

template<typename R>
AutomergeDocument::Result<R> AutomergeDocument::method(const QString& name,
                                                       const AutomergeEngineArguments& arguments) const
{
    if (auto ok = usable(); !ok)
        return std::unexpected(ok.error());
    // The document's handle is the call's target, so `name` is a method of the library's own
    // document.
    auto result = engineCall<R>(*m_host, &m_handle, name, arguments);
    if (!result)
        return std::unexpected(failed(result.error()));
    return std::move(*result);
}

template<typename R>
AutomergeDocument::Result<R> AutomergeDocument::glue(const QString& name, AutomergeEngineArguments arguments) const
{
    if (auto ok = usable(); !ok)
        return std::unexpected(ok.error());
    // Glue functions are called without a target, so the document goes in front of the arguments.
    // The list is taken by value for this reason.
    arguments.prepend(m_handle);
    auto result = engineCall<R>(*m_host, nullptr, QStringLiteral("QwAutomerge.") + name, arguments);
    if (!result)
        return std::unexpected(failed(result.error()));
    return std::move(*result);
}

AutomergeDocument::Result<AutomergeDocument>
AutomergeDocument::adopt(const std::shared_ptr<AutomergeHost>& host,
                         std::expected<AutomergeEngineHandle, JavaScriptError> handle)
{
    if (!handle) {
        // No document exists yet on which failed() could be called, so the error is passed to the
        // host directly.
        AutomergeError error = AutomergeError::fromJavaScript(handle.error());
        host->noteError(error);
        return std::unexpected(error);
    }
    // Owned from here on, so that a failure below still frees the library's document.
    if (handle->isEmpty())
        return std::unexpected(AutomergeError{AutomergeError::Kind::UnexpectedAnswer,
                                              QStringLiteral("The Automerge library gave no document.")});
    // Starts with a null actor, which is filled in below from what the library reports. The caller
    // may have given no actor, so the library is the one that knows it.
    AutomergeDocument document(host, *handle, {});
    auto actorText = document.method(QStringLiteral("getActorId"));
    if (!actorText)
        return std::unexpected(actorText.error());
    auto actor = AutomergeForms::actor(*actorText);
    if (!actor)
        return std::unexpected(actor.error());
    document.m_actor = std::move(*actor);
    return document;
}

AutomergeDocument::Result<AutomergeDocument> AutomergeDocument::create(const std::shared_ptr<AutomergeHost>& host,
                                                                       const std::optional<AutomergeActorId>& actor)
{
    // Checked here because the engine call dereferences the host before adopt() is reached.
    if (!host)
        return std::unexpected(invalid(QStringLiteral("No Automerge host was given.")));
    return adopt(
        host,
        engineCall<AutomergeEngineHandle>(*host, nullptr, QStringLiteral("QwAutomerge.create"), {actorOrNull(actor)}));
}

AutomergeDocument::Result<AutomergeDocument> AutomergeDocument::load(const std::shared_ptr<AutomergeHost>& host,
                                                                     const QByteArray& bytes,
                                                                     const std::optional<AutomergeActorId>& actor)
{
    if (!host)
        return std::unexpected(invalid(QStringLiteral("No Automerge host was given.")));
    return adopt(host,
                 engineCall<AutomergeEngineHandle>(*host, nullptr, QStringLiteral("QwAutomerge.load"),
                                                   {bytes, actorOrNull(actor)}));
}

AutomergeDocument::Result<std::optional<AutomergeValue>>
AutomergeDocument::get(const AutomergeObjectId& object, const AutomergeProp& prop,
                       const std::optional<AutomergeHeads>& at) const
{
    // Refused before the cache is looked at, so a negative index never becomes a cache key.
    if (isNegative(prop))
        return std::unexpected(negative());
    QString key;
    // The key stays empty for a read at given heads or from another thread, and the empty key also
    // stops the answer from being remembered at the end.
    if (!at && keeps()) {
        key = readKey(object, prop);
        // The entry is itself optional: a key known to hold nothing is answered from here too,
        // without another call.
        if (const auto known = m_reads.values.constFind(key); known != m_reads.values.cend())
            return *known;
    }
    auto encoded = glue(QStringLiteral("value"), {object.text(), AutomergeForms::prop(prop), headsOrNull(at)});
    if (!encoded)
        return std::unexpected(encoded.error());
    std::optional<AutomergeValue> found;
    // A null answer means that nothing stands at this place, which is a result and not an error.
    if (!encoded->isNull()) {
        auto value = AutomergeForms::value(*encoded);
        if (!value)
            return std::unexpected(value.error());
        found = std::move(*value);
    }
    if (!key.isEmpty())
        remember(key, object, prop, found);
    return found;
}

void AutomergeDocument::readAhead(const AutomergeObjectId& object, const QList<QList<AutomergeProp>>& paths,
                                  bool withTexts) const
{
    readAheadFrom(&object, {}, paths, withTexts);
}

void AutomergeDocument::readAhead(const QList<AutomergeObjectId>& origins, const QList<QList<AutomergeProp>>& paths,
                                  bool withTexts) const
{
    // Each path needs its own origin. Lists of different lengths are ignored, and later reads then
    // ask the library one by one.
    if (origins.size() == paths.size())
        readAheadFrom(nullptr, origins, paths, withTexts);
}

void AutomergeDocument::readAheadFrom(const AutomergeObjectId* object, const QList<AutomergeObjectId>& origins,
                                      const QList<QList<AutomergeProp>>& paths, bool withTexts) const
{
    // Only fills the kept reads, so every problem on the way just returns: get(), text() and
    // length() ask the library for whatever is not there. Entries stored before a malformed answer
    // stay, since each was decoded on its own.
    JSONArray asked;
    asked.reserve(paths.size());
    for (const auto& path : paths) {
        JSONArray steps;
        for (const AutomergeProp& prop : path) {
            if (isNegative(prop))
                return;
            steps.append(AutomergeForms::prop(prop));
        }
        asked.append(JSONValue(std::move(steps)));
    }
    JSONValue from;
    // A single id tells the glue that all paths start at the same object; an array gives one
    // origin for each path.
    if (object) {
        from = JSONValue(object->text());
    } else {
        JSONArray each;
        each.reserve(origins.size());
        for (const AutomergeObjectId& origin : origins)
            each.append(JSONValue(origin.text()));
        from = JSONValue(std::move(each));
    }
    auto answer = glue(QStringLiteral("readAhead"), {std::move(from), JSONValue(std::move(asked)), withTexts});
    const JSONArray* answers = answer ? answer->as<JSONArray>() : nullptr;
    if (!answers || answers->size() != paths.size())
        return;
    for (qsizetype p = 0; p < paths.size(); ++p) {
        const JSONArray* found = answers->at(p).as<JSONArray>();
        // Each answer is a pair: the values met along the path, then what was read of the object
        // at its end.
        const JSONArray* steps = found && found->size() == 2 ? found->at(0).as<JSONArray>() : nullptr;
        // Fewer values than steps means that the path ended early. More would have no step to be
        // stored under.
        if (!steps || steps->size() > paths[p].size())
            return;
        AutomergeObjectId at = object ? *object : origins[p];
        std::optional<AutomergeValue> last;
        for (qsizetype i = 0; i < steps->size(); ++i) {
            last.reset();
            // A null step is stored as known to be absent, so a later get() of that key needs no
            // call either.
            if (!steps->at(i).isNull()) {
                auto value = AutomergeForms::value(steps->at(i));
                if (!value)
                    return;
                last = std::move(*value);
            }
            remember(readKey(at, paths[p][i]), at, paths[p][i], last);
            const AutomergeObject* child = last ? std::get_if<AutomergeObject>(&*last) : nullptr;
            // Nothing lies below a scalar or an absent value, so any further steps have no object
            // to belong to.
            if (!child)
                break;
            at = child->id;
        }
        const AutomergeObject* end =
            steps->size() == paths[p].size() && last ? std::get_if<AutomergeObject>(&*last) : nullptr;
        if (!end)
            continue;
        // The second part is a string for a text and a number for a list; the type is checked too,
        // so each is stored only where text() or length() would look for it.
        if (const QString* text = found->at(1).as<QString>(); text && end->type == AutomergeObjectType::Text)
            m_reads.texts.insert(end->id.text(), *text);
        else if (auto length = count(found->at(1)); length && end->type == AutomergeObjectType::List)
            m_reads.lengths.insert(end->id.text(), *length);
    }
}

AutomergeDocument::Result<QList<AutomergeValue>>
AutomergeDocument::conflicts(const AutomergeObjectId& object, const AutomergeProp& prop,
                             const std::optional<AutomergeHeads>& at) const
{
    if (isNegative(prop))
        return std::unexpected(negative());
    auto encoded = glue(QStringLiteral("conflicts"), {object.text(), AutomergeForms::prop(prop), headsOrNull(at)});
    if (!encoded)
        return std::unexpected(encoded.error());
    QList<AutomergeValue> result;
    // An answer that is no array counts as no values, while one value that cannot be read fails
    // the whole call.
    for (const JSONValue& item : encoded->is<JSONArray>() ? *encoded->as<JSONArray>() : JSONArray()) {
        auto value = AutomergeForms::value(item);
        if (!value)
            return std::unexpected(value.error());
        result.append(std::move(*value));
    }
    return result;
}

AutomergeDocument::Result<QStringList> AutomergeDocument::keys(const AutomergeObjectId& map,
                                                               const std::optional<AutomergeHeads>& at) const
{
    // The heads argument is left out for the current state instead of being passed as null.
    auto list = at ? method(QStringLiteral("keys"), {map.text(), AutomergeForms::heads(*at)})
                   : method(QStringLiteral("keys"), {map.text()});
    if (!list)
        return std::unexpected(list.error());
    QStringList keys;
    for (const JSONValue& key : list->is<JSONArray>() ? *list->as<JSONArray>() : JSONArray()) {
        if (!key.is<QString>())
            return std::unexpected(
                AutomergeError{AutomergeError::Kind::UnexpectedAnswer,
                               QStringLiteral("The Automerge library answered with a key that is not text.")});
        keys.append(*key.as<QString>());
    }
    return keys;
}

AutomergeDocument::Result<QMap<QString, AutomergeValue>>
AutomergeDocument::entries(const AutomergeObjectId& map, const std::optional<AutomergeHeads>& at) const
{
    auto encoded = glue(QStringLiteral("entries"), {map.text(), headsOrNull(at)});
    if (!encoded)
        return std::unexpected(encoded.error());
    QMap<QString, AutomergeValue> result;
    const JSONObject* object = encoded->as<JSONObject>();
    // The default iterator only gives the loop a type when the answer is no object; the test of
    // `object` comes first, so that iterator is never compared or read.
    for (auto it = object ? object->cbegin() : JSONObject::const_iterator(); object && it != object->cend(); ++it) {
        auto value = AutomergeForms::value(it.value());
        if (!value)
            return std::unexpected(value.error());
        result.insert(it.key(), std::move(*value));
    }
    return result;
}

AutomergeDocument::Result<QList<AutomergeValue>>
AutomergeDocument::values(const AutomergeObjectId& list, const std::optional<AutomergeHeads>& at) const
{
    auto encoded = glue(QStringLiteral("values"), {list.text(), headsOrNull(at)});
    if (!encoded)
        return std::unexpected(encoded.error());
    QList<AutomergeValue> result;
    const JSONArray* items = encoded->as<JSONArray>();
    // An answer that is no array gives an empty list, as in conflicts().
    if (!items)
        return result;
    result.reserve(items->size());
    for (const JSONValue& item : *items) {
        auto value = AutomergeForms::value(item);
        if (!value)
            return std::unexpected(value.error());
        result.append(std::move(*value));
    }
    return result;
}

AutomergeDocument::Result<QList<AutomergeDocument::ItemFields>>
AutomergeDocument::itemFields(const AutomergeObjectId& list, const QStringList& keys,
                              const std::optional<AutomergeHeads>& at) const
{
    JSONArray asked;
    for (const QString& key : keys)
        asked.append(JSONValue(key));
    auto encoded = glue(QStringLiteral("itemFields"), {list.text(), JSONValue(std::move(asked)), headsOrNull(at)});
    if (!encoded)
        return std::unexpected(encoded.error());
    QList<ItemFields> result;
    const JSONArray* items = encoded->as<JSONArray>();
    if (!items)
        return result;
    result.reserve(items->size());
    for (const JSONValue& entry : *items) {
        const JSONArray* pair = entry.as<JSONArray>();
        // Each entry must be the item and its fields, in that order.
        if (!pair || pair->size() != 2)
            return std::unexpected(invalid(QStringLiteral("The engine gave an item without its fields.")));
        auto item = AutomergeForms::value(pair->at(0));
        if (!item)
            return std::unexpected(item.error());
        ItemFields read{std::move(*item), std::nullopt};
        // `fields` stays empty when the second part is no array, which keeps an item without
        // fields apart from one whose asked keys are all missing.
        if (const JSONArray* fields = pair->at(1).as<JSONArray>()) {
            read.fields.emplace();
            for (const JSONValue& field : *fields) {
                if (field.isNull()) {
                    // A missing key keeps its place, so that the answers line up with `keys`:
                    // asking "id" and "text" of an item with only an id gives two entries, the
                    // second empty.
                    read.fields->append(std::nullopt);
                    continue;
                }
                auto value = AutomergeForms::value(field);
                if (!value)
                    return std::unexpected(value.error());
                read.fields->append(std::move(*value));
            }
        }
        result.append(std::move(read));
    }
    return result;
}

AutomergeDocument::Result<qint64> AutomergeDocument::length(const AutomergeObjectId& object,
                                                            const std::optional<AutomergeHeads>& at) const
{
    // Only the present length is kept; a length at given heads is asked for each time.
    if (!at && keeps())
        if (const auto known = m_reads.lengths.constFind(object.text()); known != m_reads.lengths.cend())
            return *known;
    auto length = at ? method(QStringLiteral("length"), {object.text(), AutomergeForms::heads(*at)})
                     : method(QStringLiteral("length"), {object.text()});
    if (!length)
        return std::unexpected(length.error());
    auto counted = count(*length);
    if (counted && !at && keeps())
        m_reads.lengths.insert(object.text(), *counted);
    return counted;
}

AutomergeDocument::Result<std::optional<QList<AutomergeProp>>>
AutomergeDocument::pathTo(const AutomergeObjectId& object) const
{
    // Unlike pathOf(), this asks the library and so does not depend on what was read before. It
    // returns only the keys and indexes, without the objects they belong to.
    auto info = method(QStringLiteral("objInfo"), {object.text()});
    if (!info)
        return std::unexpected(info.error());
    const auto malformed = [] {
        return std::unexpected(AutomergeError{AutomergeError::Kind::UnexpectedAnswer,
                                              QStringLiteral("The Automerge library answered with a malformed path.")});
    };
    const JSONObject* fields = info->as<JSONObject>();
    if (!fields)
        return malformed();
    const auto path = fields->constFind(QStringLiteral("path"));
    // An answer without a path gives an empty optional, not an error. An empty list would mean the
    // root.
    if (path == fields->cend() || path->isNull())
        return std::optional<QList<AutomergeProp>>();
    const JSONArray* steps = path->as<JSONArray>();
    if (!steps)
        return malformed();
    QList<AutomergeProp> props;
    props.reserve(steps->size());
    for (const JSONValue& step : *steps) {
        // A string step is a map key and a number is a list index.
        if (const QString* key = step.as<QString>()) {
            props.append(*key);
        } else {
            auto index = count(step);
            if (!index)
                return std::unexpected(index.error());
            props.append(*index);
        }
    }
    return std::optional<QList<AutomergeProp>>(std::move(props));
}

AutomergeDocument::Result<QString> AutomergeDocument::text(const AutomergeObjectId& text,
                                                           const std::optional<AutomergeHeads>& at) const
{
    if (!at && keeps())
        if (const auto known = m_reads.texts.constFind(text.text()); known != m_reads.texts.cend())
            return *known;
    auto read = at ? method(QStringLiteral("text"), {text.text(), AutomergeForms::heads(*at)})
                   : method(QStringLiteral("text"), {text.text()});
    if (!read)
        return std::unexpected(read.error());
    if (const QString* string = read->as<QString>()) {
        // Kept for more than repeated reads: noteSplice() needs the current text here to describe
        // a splice itself.
        if (!at && keeps())
            m_reads.texts.insert(text.text(), *string);
        return *string;
    }
    return std::unexpected(
        AutomergeError{AutomergeError::Kind::UnexpectedAnswer,
                       QStringLiteral("The Automerge library answered with a text that is not a string.")});
}

AutomergeDocument::Result<JSONValue> AutomergeDocument::toJson(const AutomergeObjectId& object,
                                                               const std::optional<AutomergeHeads>& at) const
{
    auto answer = glue(QStringLiteral("toJson"), {object.text(), headsOrNull(at)});
    if (!answer)
        return std::unexpected(answer.error());
    const JSONObject* result = answer->as<JSONObject>();
    // Tested with contains(), because the JSON asked for may itself be null. Without that entry,
    // "noJson" may hold the reason as text.
    if (result && result->contains(QStringLiteral("json")))
        return result->value(QStringLiteral("json"));
    const JSONValue problem = result ? result->value(QStringLiteral("noJson")) : JSONValue();
    return std::unexpected(
        AutomergeError{AutomergeError::Kind::UnexpectedAnswer,
                       problem.is<QString>() ? *problem.as<QString>() : QStringLiteral("The document gave no JSON.")});
}

AutomergeDocument::Result<AutomergeTree> AutomergeDocument::tree(const AutomergeObjectId& object,
                                                                 const std::optional<AutomergeHeads>& at) const
{
    // The package's quick read moves its diff cursor: between startPatches and patchesSinceStart the
    // glue walks the tree instead, which leaves the cursor where it is.
    const bool keepCursor = m_since != Since::NotStarted;
    if (!keepCursor) {
        // The compact form first: the engine writes it as it goes through what the package made, where
        // JSON is a tree of values to build, read and let go. Empty bytes (a value that form does not
        // carry) take the JSON, which names it.
        auto compact = glue<QByteArray>(QStringLiteral("tree"), {object.text(), headsOrNull(at), keepCursor});
        if (!compact)
            return std::unexpected(compact.error());
        if (std::optional<AutomergeTree> read = AutomergeForms::treeFromBytes(*compact))
            return std::move(*read);
    }
    // Reached when the cursor must be kept, or when the compact bytes could not be read as a tree.
    // The last argument tells the glue which of the two it is.
    auto answer = glue(QStringLiteral("tree"), {object.text(), headsOrNull(at), keepCursor});
    if (!answer)
        return std::unexpected(answer.error());
    return AutomergeForms::tree(*answer);
}

AutomergeDocument::Result<AutomergeCursor> AutomergeDocument::cursor(const AutomergeObjectId& sequence, qint64 position,
                                                                     const std::optional<AutomergeHeads>& at,
                                                                     AutomergeCursorMove move) const
{
    if (position < 0)
        return std::unexpected(negative());
    const QString moveText = move == AutomergeCursorMove::Before ? QStringLiteral("before") : QStringLiteral("after");
    QString key;
    if (!at && keeps()) {
        // The direction is part of the key, since the same position gives a different cursor for
        // "before" and "after".
        key = sequence.text() + u'\x1f' + QString::number(position) + u'\x1f' + moveText;
        if (const auto known = m_reads.cursors.constFind(key); known != m_reads.cursors.cend())
            return *known;
    }
    auto text = glue(QStringLiteral("cursor"), {sequence.text(), number(position), headsOrNull(at), moveText});
    if (!text)
        return std::unexpected(text.error());
    auto made = AutomergeForms::cursor(*text);
    // Only a cursor that was read successfully is kept, so a failed call is tried again next time.
    if (made && !key.isEmpty())
        m_reads.cursors.insert(key, *made);
    return made;
}

AutomergeDocument::Result<QList<AutomergeCursor>> AutomergeDocument::cursors(const AutomergeObjectId& sequence,
                                                                             qint64 from, qint64 count,
                                                                             const std::optional<AutomergeHeads>& at,
                                                                             AutomergeCursorMove move) const
{
    if (from < 0 || count < 0)
        return std::unexpected(negative());
    QList<AutomergeCursor> found;
    // Answered without a call, since an empty range has no cursors.
    if (count == 0)
        return found;
    const QString moveText = move == AutomergeCursorMove::Before ? QStringLiteral("before") : QStringLiteral("after");
    // The end is exclusive: from 10 with a count of 3 asks for 10 to 13 and expects the cursors of
    // 10, 11 and 12.
    auto texts = glue(QStringLiteral("cursors"),
                      {sequence.text(), number(from), number(from + count), headsOrNull(at), moveText});
    if (!texts)
        return std::unexpected(texts.error());
    const auto* list = texts->as<JSONArray>();
    // Any other number of cursors is an error, so callers can match the results to positions by
    // index.
    if (!list || list->size() != count)
        return std::unexpected(invalid(QStringLiteral("The engine gave no list of cursors.")));
    found.reserve(count);
    for (const JSONValue& text : *list) {
        auto made = AutomergeForms::cursor(text);
        if (!made)
            return std::unexpected(made.error());
        found.append(*made);
    }
    return found;
}

AutomergeDocument::Result<qint64> AutomergeDocument::cursorPosition(const AutomergeObjectId& sequence,
                                                                    const AutomergeCursor& cursor,
                                                                    const std::optional<AutomergeHeads>& at) const
{
    // A null cursor has empty text, which would name no place to the library.
    if (cursor.isNull())
        return std::unexpected(invalid(QStringLiteral("A null cursor has no position.")));
    auto position = at
        ? method(QStringLiteral("getCursorPosition"), {sequence.text(), cursor.text(), AutomergeForms::heads(*at)})
        : method(QStringLiteral("getCursorPosition"), {sequence.text(), cursor.text()});
    if (!position)
        return std::unexpected(position.error());
    return count(*position);
}

AutomergeDocument::Result<void> AutomergeDocument::put(const AutomergeObjectId& object, const AutomergeProp& prop,
                                                       const AutomergeScalar& value)
{
    // The edit is made only for the check, with its target left empty because refusal() does not
    // look at it. This way single writes and apply() share the same rules.
    if (auto refused = refusal({AutomergeEdits::Kind::Put, {}, prop, value, {}, 0, {}}))
        return std::unexpected(*refused);
    // Called before the library, so the reads are gone even if the write fails; the cost is only
    // that they are read again.
    changed();
    // The datatype goes beside the payload, since a JavaScript number alone does not tell an
    // integer from a double.
    auto done = glue(
        QStringLiteral("put"),
        {object.text(), AutomergeForms::prop(prop), AutomergeForms::datatype(value), AutomergeForms::payload(value)});
    if (!done)
        return std::unexpected(done.error());
    return {};
}

AutomergeDocument::Result<AutomergeObjectId>
AutomergeDocument::putObject(const AutomergeObjectId& object, const AutomergeProp& prop, AutomergeObjectType type)
{
    if (auto refused = refusal({AutomergeEdits::Kind::PutObject, {}, prop, nullptr, type, 0, {}}))
        return std::unexpected(*refused);
    changed();
    // The type is passed as an initial value of that kind, and the answer is the id of the new
    // object.
    auto id = method(QStringLiteral("putObject"),
                     {object.text(), AutomergeForms::prop(prop), AutomergeForms::initialValue(type)});
    if (!id)
        return std::unexpected(id.error());
    return AutomergeForms::objectId(*id);
}

AutomergeDocument::Result<void> AutomergeDocument::insert(const AutomergeObjectId& list, qint64 index,
                                                          const AutomergeScalar& value)
{
    if (auto refused = refusal({AutomergeEdits::Kind::Insert, {}, index, value, {}, 0, {}}))
        return std::unexpected(*refused);
    changed();
    auto done = glue(QStringLiteral("insert"),
                     {list.text(), number(index), AutomergeForms::datatype(value), AutomergeForms::payload(value)});
    if (!done)
        return std::unexpected(done.error());
    return {};
}

AutomergeDocument::Result<AutomergeObjectId> AutomergeDocument::insertObject(const AutomergeObjectId& list,
                                                                             qint64 index, AutomergeObjectType type)
{
    if (auto refused = refusal({AutomergeEdits::Kind::InsertObject, {}, index, nullptr, type, 0, {}}))
        return std::unexpected(*refused);
    // A single insertion leaves the patches to the library's diff. Only maps inserted through
    // apply() can have theirs built here.
    changed();
    auto id = method(QStringLiteral("insertObject"), {list.text(), number(index), AutomergeForms::initialValue(type)});
    if (!id)
        return std::unexpected(id.error());
    return AutomergeForms::objectId(*id);
}

AutomergeDocument::Result<void> AutomergeDocument::remove(const AutomergeObjectId& object, const AutomergeProp& prop)
{
    // AutomergeEdits has no kind for a removal, so refusal() cannot be used and the index is
    // checked on its own.
    if (isNegative(prop))
        return std::unexpected(negative());
    changed();
    auto done = method(QStringLiteral("delete"), {object.text(), AutomergeForms::prop(prop)});
    if (!done)
        return std::unexpected(done.error());
    return {};
}

AutomergeDocument::Result<void> AutomergeDocument::splice(const AutomergeObjectId& text, qint64 index,
                                                          qint64 removeCount, const QString& insert)
{
    if (auto refused = refusal({AutomergeEdits::Kind::Splice, {}, index, nullptr, {}, removeCount, insert}))
        return std::unexpected(*refused);
    // Has to run before the library changes the text, because it checks the splice against the
    // text as it was.
    noteSplice(text, index, removeCount, insert);
    auto done = method(QStringLiteral("splice"), {text.text(), number(index), number(removeCount), insert});
    if (!done) {
        // noteSplice() may have recorded a splice that did not happen. Falling back to More makes
        // the library's diff say what really changed, while a document without started patches
        // stays that way.
        m_since = m_since == Since::NotStarted ? Since::NotStarted : Since::More;
        return std::unexpected(done.error());
    }
    return {};
}

AutomergeDocument::Result<QList<AutomergeObjectId>> AutomergeDocument::apply(const AutomergeEdits& edits)
{
    using Kind = AutomergeEdits::Kind;
    if (auto ok = usable(); !ok)
        return std::unexpected(ok.error());
    // The glue's form: [what, object, ...], the object an id or which of the edits' objects.
    JSONArray encoded;
    encoded.reserve(edits.edits().size());
    // Counts the objects made so far. The first object is number 0, so a target of 0 is valid only
    // after one making edit has gone by, when 0 is below 1.
    qsizetype made = 0;
    for (const AutomergeEdits::Edit& edit : edits.edits()) {
        // All edits are checked and encoded before any is sent, so a refused one leaves the
        // document and the kept reads as they were.
        if (auto refused = refusal(edit))
            return std::unexpected(*refused);
        const AutomergeEdits::Target& target = edit.target;
        if (target.isMade() && target.made() >= made)
            return std::unexpected(invalid(QStringLiteral("An edit names an object that no edit before it makes.")));
        // A number means an object made by these edits and a string means an existing id; the glue
        // tells them apart by type.
        const JSONValue object = target.isMade() ? JSONValue(double(target.made())) : JSONValue(target.id().text());
        switch (edit.kind) {
        case Kind::Put:
        case Kind::Insert:
            encoded.append(
                JSONValue(JSONArray{edit.kind == Kind::Put ? QStringLiteral("put") : QStringLiteral("insert"), object,
                                    AutomergeForms::prop(edit.prop), AutomergeForms::datatype(edit.value),
                                    AutomergeForms::payload(edit.value)}));
            break;
        case Kind::PutObject:
        case Kind::InsertObject:
            encoded.append(JSONValue(
                JSONArray{edit.kind == Kind::PutObject ? QStringLiteral("putObject") : QStringLiteral("insertObject"),
                          object, AutomergeForms::prop(edit.prop), AutomergeForms::initialValue(edit.type)}));
            ++made;
            break;
        case Kind::Splice:
            encoded.append(JSONValue(JSONArray{QStringLiteral("splice"), object, AutomergeForms::prop(edit.prop),
                                               number(edit.removeCount), edit.text}));
            break;
        }
    }
    // Returns with the reads intact. The code below also relies on there being a first edit.
    if (encoded.isEmpty())
        return QList<AutomergeObjectId>();
    // Read before the reads are dropped: where the list the edits add to stands. After one splice into a
    // text of that list (a Return that splits a line) the splice's own path shows it.
    const bool first = keeps() && m_since == Since::Nothing;
    const bool afterSplice = keeps() && m_since == Since::OneSplice;
    std::optional<QList<AutomergePathElement>> listPath;
    if ((first || afterSplice) && !edits.edits().first().target.isMade()) {
        const AutomergeObjectId& list = edits.edits().first().target.id();
        if (first)
            listPath = pathOf(list);
        else
            for (qsizetype i = 0; i < m_splice.path.size(); ++i)
                if (m_splice.path[i].object == list && std::holds_alternative<qint64>(m_splice.path[i].prop)) {
                    // The steps before the list are the list's own path. With the root at "lines",
                    // the list at 4 and the map at "text", the list is found at position 1 and its
                    // path is the single step before it.
                    listPath = m_splice.path.first(i);
                    break;
                }
    }
    // Sets the state to More, which stays if the call fails or the edits have another shape. That
    // is why `first` and `afterSplice` were worked out above.
    changed();
    auto ids = glue(QStringLiteral("edits"), {JSONValue(std::move(encoded))});
    if (!ids)
        return std::unexpected(ids.error());
    const JSONArray* list = ids->as<JSONArray>();
    // newMapPatches() and the caller match ids to edits by position, so a missing id would shift
    // all that follow.
    if (!list || list->size() != made)
        return std::unexpected(
            AutomergeError{AutomergeError::Kind::UnexpectedAnswer,
                           QStringLiteral("The Automerge library did not name every object the edits made.")});
    QList<AutomergeObjectId> result;
    result.reserve(made);
    for (const JSONValue& id : *list) {
        auto read = AutomergeForms::objectId(id);
        if (!read)
            return std::unexpected(read.error());
        result.append(std::move(*read));
    }
    if (listPath) {
        if (std::optional<QList<AutomergePatch>> patches = newMapPatches(edits, result, *listPath)) {
            // changed() leaves m_splice alone, so the earlier splice is still there to be merged
            // into the patches.
            if (afterSplice)
                patches = withSplice(std::move(*patches), listPath->size());
            m_since = Since::NewMaps;
            m_newMaps = std::move(*patches);
        }
    }
    return result;
}

AutomergeDocument::Result<std::optional<AutomergeChangeHash>>
AutomergeDocument::commit(const std::optional<QString>& message, const std::optional<QDateTime>& time)
{
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    if (message && !AutomergeForms::isWellFormed(*message))
        return std::unexpected(illFormed());
    const JSONValue messageValue = message ? JSONValue(*message) : JSONValue();
    // Whole seconds: a time of 10.9 seconds after the epoch is passed as 10.
    const JSONValue timeValue = time ? JSONValue(double(time->toSecsSinceEpoch())) : JSONValue();
    // Committing alters no content, so values, texts and the stamp stay valid and only the heads
    // are forgotten. A third party comparing stamps sees the same contents.
    if (keeps())
        m_reads.heads.reset();
    auto hash = method(QStringLiteral("commit"), {messageValue, timeValue});
    if (!hash)
        return std::unexpected(hash.error());
    // Null means that no change was made, which is reported as an empty optional and not as a
    // failure.
    if (hash->isNull())
        return std::optional<AutomergeChangeHash>();
    const QString* hex = hash->as<QString>();
    const std::optional<AutomergeChangeHash> read = hex ? AutomergeChangeHash::fromHex(*hex) : std::nullopt;
    if (!read)
        return std::unexpected(
            AutomergeError{AutomergeError::Kind::UnexpectedAnswer,
                           QStringLiteral("The Automerge library answered with a malformed change hash.")});
    return read;
}

AutomergeDocument::Result<qint64> AutomergeDocument::pendingOperations() const
{
    auto count = method(QStringLiteral("pendingOps"));
    if (!count)
        return std::unexpected(count.error());
    // The local `count` hides the helper of that name, so the number is checked by hand.
    const double* value = count->as<double>();
    if (!value || *value < 0)
        return std::unexpected(
            AutomergeError{AutomergeError::Kind::UnexpectedAnswer,
                           QStringLiteral("The Automerge library gave no count of pending operations.")});
    return qint64(*value);
}

AutomergeDocument::Result<AutomergeHeads> AutomergeDocument::heads()
{
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    // Valid until the next commit or content change, both of which drop it. closable() is asked
    // first, so a held change is refused even when the heads are known.
    if (m_reads.heads && keeps())
        return *m_reads.heads;
    auto list = method(QStringLiteral("getHeads"));
    if (!list)
        return std::unexpected(list.error());
    auto heads = AutomergeForms::heads(*list);
    if (heads && keeps())
        m_reads.heads = *heads;
    return heads;
}

AutomergeDocument::Result<QList<AutomergeChangeHash>> AutomergeDocument::history()
{
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    auto list = glue(QStringLiteral("history"));
    if (!list)
        return std::unexpected(list.error());
    return AutomergeForms::hashes(*list);
}

AutomergeDocument::Result<std::optional<AutomergeChange>> AutomergeDocument::change(const AutomergeChangeHash& hash)
{
    auto change = changeMetadata(hash);
    // Passes on an error and an unknown hash alike, without asking for bytes that would not be
    // there.
    if (!change || !*change)
        return change;
    auto bytes = method<QByteArray>(QStringLiteral("getChangeByHash"), {hash.hex()});
    if (!bytes)
        return std::unexpected(bytes.error());
    (*change)->bytes = std::move(*bytes);
    return change;
}

AutomergeDocument::Result<std::optional<AutomergeChange>>
AutomergeDocument::changeMetadata(const AutomergeChangeHash& hash)
{
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    // A null hash names no change, so the answer is known without a call.
    if (hash.isNull())
        return std::optional<AutomergeChange>();
    auto metadata = method(QStringLiteral("getChangeMetaByHash"), {hash.hex()});
    if (!metadata)
        return std::unexpected(metadata.error());
    if (metadata->isNull())
        return std::optional<AutomergeChange>();
    // Bytes are left empty here. change() adds them with a second call, which callers needing only
    // the metadata avoid.
    auto change = AutomergeForms::change(*metadata, QByteArray());
    if (!change)
        return std::unexpected(change.error());
    return std::optional<AutomergeChange>(std::move(*change));
}

AutomergeDocument::Result<bool> AutomergeDocument::holdsChange(const AutomergeChangeHash& hash)
{
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    if (hash.isNull())
        return false;
    auto metadata = method(QStringLiteral("getChangeMetaByHash"), {hash.hex()});
    if (!metadata)
        return std::unexpected(metadata.error());
    // Uses the same call as changeMetadata() but skips decoding, so it answers whether the change
    // is there and nothing about its form.
    return !metadata->isNull();
}

AutomergeDocument::Result<QByteArray> AutomergeDocument::encodeChangesSince(const AutomergeHeads& heads)
{
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    return method<QByteArray>(QStringLiteral("saveSince"), {AutomergeForms::heads(heads)});
}

AutomergeDocument::Result<QByteArray> AutomergeDocument::save()
{
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    return method<QByteArray>(QStringLiteral("save"));
}

AutomergeDocument::Result<QByteArray> AutomergeDocument::saveUncompressed()
{
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    return method<QByteArray>(QStringLiteral("saveNoCompress"));
}

AutomergeDocument::Result<void> AutomergeDocument::applyEncodedChanges(const QByteArray& bytes)
{
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    // If patches were started, this also moves them to More, so the library's diff covers the
    // incoming changes together with the local edits.
    changed();
    auto done = method(QStringLiteral("loadIncremental"), {bytes});
    if (!done)
        return std::unexpected(done.error());
    return {};
}

AutomergeDocument::Result<QList<AutomergePatch>>
AutomergeDocument::applyEncodedChangesWithPatches(const QByteArray& bytes)
{
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    // The patches returned cover this call; m_since goes to More as well, so patches already
    // started still include these changes.
    changed();
    auto patches = glue(QStringLiteral("applyWithPatches"), {bytes});
    if (!patches)
        return std::unexpected(patches.error());
    return AutomergeForms::patches(*patches);
}

AutomergeDocument::Result<void> AutomergeDocument::sameHost(const AutomergeDocument& other) const
{
    // The other document takes part with its changes closed, so it must not be holding its open
    // change either.
    if (auto ok = other.closable(); !ok)
        return std::unexpected(ok.error());
    // A handle belongs to the engine of its own host and would mean nothing in another one.
    if (other.m_host != m_host)
        return std::unexpected(invalid(QStringLiteral("Documents of different Automerge hosts cannot be merged.")));
    return {};
}

AutomergeDocument::Result<void> AutomergeDocument::merge(AutomergeDocument& other)
{
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    if (auto ok = sameHost(other); !ok)
        return std::unexpected(ok.error());
    // Only this document's reads are dropped, after both checks have passed, since only this one
    // receives changes.
    changed();
    auto done = method(QStringLiteral("merge"), {other.m_handle});
    if (!done)
        return std::unexpected(done.error());
    return {};
}

AutomergeDocument::Result<QList<AutomergePatch>> AutomergeDocument::diff(const AutomergeHeads& from,
                                                                         const AutomergeHeads& to)
{
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    // Compares two given states and edits nothing, so the kept reads and m_since are left as they
    // are.
    auto patches = glue(QStringLiteral("diff"), {AutomergeForms::heads(from), AutomergeForms::heads(to)});
    if (!patches)
        return std::unexpected(patches.error());
    return AutomergeForms::patches(*patches);
}

AutomergeDocument::Result<QList<AutomergePatch>> AutomergeDocument::mergeWithPatches(AutomergeDocument& other)
{
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    if (auto ok = sameHost(other); !ok)
        return std::unexpected(ok.error());
    // Same order as in merge(): the checks come first, then the reads are dropped, then the
    // library is called.
    changed();
    auto patches = glue(QStringLiteral("mergeWithPatches"), {other.m_handle});
    if (!patches)
        return std::unexpected(patches.error());
    return AutomergeForms::patches(*patches);
}

AutomergeDocument::Result<AutomergeDocument> AutomergeDocument::fork(const std::optional<AutomergeActorId>& actor)
{
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    // adopt() gives the copy its own handle, stamp and empty reads, and asks the library which
    // actor it got.
    return adopt(m_host,
                 engineCall<AutomergeEngineHandle>(*m_host, &m_handle, QStringLiteral("fork"), {actorOrNull(actor)}));
}

AutomergeDocument::Result<AutomergeDocument> AutomergeDocument::forkAt(const AutomergeHeads& heads,
                                                                       const std::optional<AutomergeActorId>& actor)
{
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    // The same library method as in fork(), with the heads as a second argument.
    return adopt(m_host,
                 engineCall<AutomergeEngineHandle>(*m_host, &m_handle, QStringLiteral("fork"),
                                                   {actorOrNull(actor), AutomergeForms::heads(heads)}));
}

AutomergeDocument::Result<void> AutomergeDocument::startPatches()
{
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    auto done = method(QStringLiteral("updateDiffCursor"));
    if (!done) {
        // Without a moved cursor there is no start to count from, so any tracking begun earlier
        // ends too.
        m_since = Since::NotStarted;
        return std::unexpected(done.error());
    }
    // The start of the tracking: only from this state can the next edit be recorded as one splice
    // or as new maps.
    m_since = Since::Nothing;
    return {};
}

AutomergeDocument::Result<QList<AutomergePatch>> AutomergeDocument::patchesSinceStart()
{
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    // Ends the tracking whatever follows, even a failed call, so startPatches() is needed again. A
    // refusal by closable() above leaves it running.
    const Since since = std::exchange(m_since, Since::NotStarted);
    if (since == Since::OneSplice || since == Since::NewMaps) {
        // The cursor moves as the diff would have moved it.
        auto moved = method(QStringLiteral("updateDiffCursor"));
        if (!moved)
            return std::unexpected(moved.error());
        // The patches come from what was recorded during the edits, so no diff is run.
        return since == Since::OneSplice ? splicePatches() : std::exchange(m_newMaps, {});
    }
    // Edits of any other shape, and also no edits at all, are answered by the library from its
    // cursor.
    auto patches = glue(QStringLiteral("patchesSinceCursor"));
    if (!patches)
        return std::unexpected(patches.error());
    return AutomergeForms::patches(*patches);
}

AutomergeDocument::Result<void> AutomergeDocument::rollback()
{
    // The open change's edits disappear, so reads that included them must go, and a recorded
    // splice or block of maps no longer holds. closable() is not asked, so a held change can be
    // rolled back.
    changed();
    auto done = method(QStringLiteral("rollback"));
    if (!done)
        return std::unexpected(done.error());
    return {};
}
