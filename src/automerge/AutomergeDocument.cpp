#include "automerge/AutomergeDocument.h"

#include "automerge/AutomergeForms.h"
#include "automerge/AutomergeHost.h"
#include "automerge/AutomergeLog.h"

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

JSONValue headsOrNull(const std::optional<AutomergeHeads>& at)
{
    return at ? AutomergeForms::heads(*at) : JSONValue();
}

JSONValue actorOrNull(const std::optional<AutomergeActorId>& actor)
{
    return actor ? JSONValue(actor->hex()) : JSONValue();
}

JSONValue number(qint64 value)
{
    return double(value);
}

template <typename T>
std::expected<T, AutomergeError> unexpectedNumber()
{
    return std::unexpected(AutomergeError{AutomergeError::Kind::UnexpectedAnswer,
                                          QStringLiteral("The Automerge library answered with a malformed number.")});
}

std::expected<qint64, AutomergeError> count(const JSONValue& value)
{
    const double* number = value.as<double>();
    if (!number || *number < 0 || *number != qint64(*number))
        return unexpectedNumber<qint64>();
    return qint64(*number);
}

} // namespace

AutomergeDocument::AutomergeDocument(std::shared_ptr<AutomergeHost> host, JavaScriptValue handle, AutomergeActorId actor)
    : m_host(std::move(host))
    , m_handle(std::move(handle))
    , m_actor(std::move(actor))
{
}

AutomergeDocument::AutomergeDocument(AutomergeDocument&& other) noexcept
    : m_host(std::move(other.m_host))
    , m_handle(std::move(other.m_handle))
    , m_actor(std::move(other.m_actor))
    , m_openChangeHeld(std::exchange(other.m_openChangeHeld, false))
{
}

AutomergeDocument& AutomergeDocument::operator=(AutomergeDocument&& other) noexcept
{
    if (this != &other) {
        release();
        m_host = std::move(other.m_host);
        m_handle = std::move(other.m_handle);
        m_actor = std::move(other.m_actor);
        m_openChangeHeld = std::exchange(other.m_openChangeHeld, false);
    }
    return *this;
}

AutomergeDocument::~AutomergeDocument()
{
    release();
}

void AutomergeDocument::release()
{
    if (!m_host || m_handle.isEmpty())
        return;
    // The library's memory is not the garbage collector's: a document is freed explicitly.
    if (!m_host->isOwnerThread())
        qCCritical(lcAutomerge) << "An Automerge document was destroyed on a thread that does not own it; its memory stays";
    else if (!m_host->isTerminated())
        (void)m_host->javaScript().call(m_handle, QStringLiteral("free"));
    m_handle = JavaScriptValue();
}

AutomergeDocument::Result<void> AutomergeDocument::usable() const
{
    if (!m_host || m_handle.isEmpty())
        return std::unexpected(invalid(QStringLiteral("The Automerge document was moved away.")));
    return {};
}

AutomergeDocument::Result<void> AutomergeDocument::closable() const
{
    if (m_openChangeHeld)
        return std::unexpected(invalid(QStringLiteral("The document's open change is held; it cannot be closed here.")));
    return usable();
}

AutomergeError AutomergeDocument::failed(const JavaScriptError& error) const
{
    AutomergeError result = AutomergeError::fromJavaScript(error);
    m_host->noteError(result);
    return result;
}

template <JavaScriptResult R>
AutomergeDocument::Result<R> AutomergeDocument::method(const QString& name, const JavaScriptArguments& arguments) const
{
    if (auto ok = usable(); !ok)
        return std::unexpected(ok.error());
    auto result = m_host->javaScript().call<R>(m_handle, name, arguments);
    if (!result)
        return std::unexpected(failed(result.error()));
    return std::move(*result);
}

template <JavaScriptResult R>
AutomergeDocument::Result<R> AutomergeDocument::glue(const QString& name, JavaScriptArguments arguments) const
{
    if (auto ok = usable(); !ok)
        return std::unexpected(ok.error());
    arguments.prepend(m_handle);
    auto result = m_host->javaScript().call<R>(QStringLiteral("QwAutomerge.") + name, arguments);
    if (!result)
        return std::unexpected(failed(result.error()));
    return std::move(*result);
}

AutomergeDocument::Result<AutomergeDocument>
AutomergeDocument::adopt(const std::shared_ptr<AutomergeHost>& host, std::expected<JavaScriptValue, JavaScriptError> handle)
{
    if (!handle) {
        AutomergeError error = AutomergeError::fromJavaScript(handle.error());
        host->noteError(error);
        return std::unexpected(error);
    }
    // Owned from here on, so that a failure below still frees the library's document.
    AutomergeDocument document(host, std::move(*handle), {});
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
    if (!host)
        return std::unexpected(invalid(QStringLiteral("No Automerge host was given.")));
    return adopt(host, host->javaScript().call<JavaScriptValue>(QStringLiteral("QwAutomerge.create"), {actorOrNull(actor)}));
}

AutomergeDocument::Result<AutomergeDocument> AutomergeDocument::load(const std::shared_ptr<AutomergeHost>& host,
                                                                     const QByteArray& bytes,
                                                                     const std::optional<AutomergeActorId>& actor)
{
    if (!host)
        return std::unexpected(invalid(QStringLiteral("No Automerge host was given.")));
    return adopt(host, host->javaScript().call<JavaScriptValue>(QStringLiteral("QwAutomerge.load"),
                                                                {bytes, actorOrNull(actor)}));
}

AutomergeDocument::Result<std::optional<AutomergeValue>>
AutomergeDocument::get(const AutomergeObjectId& object, const AutomergeProp& prop, const std::optional<AutomergeHeads>& at) const
{
    if (isNegative(prop))
        return std::unexpected(negative());
    auto encoded = glue(QStringLiteral("value"), {object.text(), AutomergeForms::prop(prop), headsOrNull(at)});
    if (!encoded)
        return std::unexpected(encoded.error());
    if (encoded->isNull())
        return std::optional<AutomergeValue>();
    auto value = AutomergeForms::value(*encoded);
    if (!value)
        return std::unexpected(value.error());
    return std::optional<AutomergeValue>(std::move(*value));
}

AutomergeDocument::Result<QStringList> AutomergeDocument::keys(const AutomergeObjectId& map,
                                                               const std::optional<AutomergeHeads>& at) const
{
    auto list = at ? method(QStringLiteral("keys"), {map.text(), AutomergeForms::heads(*at)})
                   : method(QStringLiteral("keys"), {map.text()});
    if (!list)
        return std::unexpected(list.error());
    QStringList keys;
    for (const JSONValue& key : list->is<JSONArray>() ? *list->as<JSONArray>() : JSONArray()) {
        if (!key.is<QString>())
            return std::unexpected(AutomergeError{AutomergeError::Kind::UnexpectedAnswer,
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

AutomergeDocument::Result<qint64> AutomergeDocument::length(const AutomergeObjectId& object,
                                                            const std::optional<AutomergeHeads>& at) const
{
    auto length = at ? method(QStringLiteral("length"), {object.text(), AutomergeForms::heads(*at)})
                     : method(QStringLiteral("length"), {object.text()});
    if (!length)
        return std::unexpected(length.error());
    return count(*length);
}

AutomergeDocument::Result<QString> AutomergeDocument::text(const AutomergeObjectId& text,
                                                           const std::optional<AutomergeHeads>& at) const
{
    auto read = at ? method(QStringLiteral("text"), {text.text(), AutomergeForms::heads(*at)})
                   : method(QStringLiteral("text"), {text.text()});
    if (!read)
        return std::unexpected(read.error());
    if (const QString* string = read->as<QString>())
        return *string;
    return std::unexpected(AutomergeError{AutomergeError::Kind::UnexpectedAnswer,
                                          QStringLiteral("The Automerge library answered with a text that is not a string.")});
}

AutomergeDocument::Result<JSONValue> AutomergeDocument::toJson(const AutomergeObjectId& object,
                                                               const std::optional<AutomergeHeads>& at) const
{
    auto answer = glue(QStringLiteral("toJson"), {object.text(), headsOrNull(at)});
    if (!answer)
        return std::unexpected(answer.error());
    const JSONObject* result = answer->as<JSONObject>();
    if (result && result->contains(QStringLiteral("json")))
        return result->value(QStringLiteral("json"));
    const JSONValue problem = result ? result->value(QStringLiteral("noJson")) : JSONValue();
    return std::unexpected(AutomergeError{AutomergeError::Kind::UnexpectedAnswer,
                                          problem.is<QString>() ? *problem.as<QString>()
                                                                : QStringLiteral("The document gave no JSON.")});
}

AutomergeDocument::Result<AutomergeCursor> AutomergeDocument::cursor(const AutomergeObjectId& sequence, qint64 position,
                                                                     const std::optional<AutomergeHeads>& at,
                                                                     AutomergeCursorMove move) const
{
    if (position < 0)
        return std::unexpected(negative());
    const QString moveText = move == AutomergeCursorMove::Before ? QStringLiteral("before") : QStringLiteral("after");
    auto text = glue(QStringLiteral("cursor"), {sequence.text(), number(position), headsOrNull(at), moveText});
    if (!text)
        return std::unexpected(text.error());
    return AutomergeForms::cursor(*text);
}

AutomergeDocument::Result<qint64> AutomergeDocument::cursorPosition(const AutomergeObjectId& sequence,
                                                                    const AutomergeCursor& cursor,
                                                                    const std::optional<AutomergeHeads>& at) const
{
    if (cursor.isNull())
        return std::unexpected(invalid(QStringLiteral("A null cursor has no position.")));
    auto position = at ? method(QStringLiteral("getCursorPosition"), {sequence.text(), cursor.text(), AutomergeForms::heads(*at)})
                       : method(QStringLiteral("getCursorPosition"), {sequence.text(), cursor.text()});
    if (!position)
        return std::unexpected(position.error());
    return count(*position);
}

AutomergeDocument::Result<void> AutomergeDocument::put(const AutomergeObjectId& object, const AutomergeProp& prop,
                                                       const AutomergeScalar& value)
{
    if (isNegative(prop))
        return std::unexpected(negative());
    const QString* string = std::get_if<QString>(&value);
    if (!wellFormed(prop) || (string && !AutomergeForms::isWellFormed(*string)))
        return std::unexpected(illFormed());
    auto done = glue(QStringLiteral("put"), {object.text(), AutomergeForms::prop(prop), AutomergeForms::datatype(value),
                                             AutomergeForms::payload(value)});
    if (!done)
        return std::unexpected(done.error());
    return {};
}

AutomergeDocument::Result<AutomergeObjectId> AutomergeDocument::putObject(const AutomergeObjectId& object,
                                                                          const AutomergeProp& prop, AutomergeObjectType type)
{
    if (type == AutomergeObjectType::Table)
        return std::unexpected(invalid(QStringLiteral("Tables cannot be made in an Automerge document.")));
    if (isNegative(prop))
        return std::unexpected(negative());
    if (!wellFormed(prop))
        return std::unexpected(illFormed());
    auto id = method(QStringLiteral("putObject"), {object.text(), AutomergeForms::prop(prop), AutomergeForms::initialValue(type)});
    if (!id)
        return std::unexpected(id.error());
    return AutomergeForms::objectId(*id);
}

AutomergeDocument::Result<void> AutomergeDocument::insert(const AutomergeObjectId& list, qint64 index,
                                                          const AutomergeScalar& value)
{
    if (index < 0)
        return std::unexpected(negative());
    const QString* string = std::get_if<QString>(&value);
    if (string && !AutomergeForms::isWellFormed(*string))
        return std::unexpected(illFormed());
    auto done = glue(QStringLiteral("insert"), {list.text(), number(index), AutomergeForms::datatype(value),
                                                AutomergeForms::payload(value)});
    if (!done)
        return std::unexpected(done.error());
    return {};
}

AutomergeDocument::Result<AutomergeObjectId> AutomergeDocument::insertObject(const AutomergeObjectId& list, qint64 index,
                                                                             AutomergeObjectType type)
{
    if (type == AutomergeObjectType::Table)
        return std::unexpected(invalid(QStringLiteral("Tables cannot be made in an Automerge document.")));
    if (index < 0)
        return std::unexpected(negative());
    auto id = method(QStringLiteral("insertObject"), {list.text(), number(index), AutomergeForms::initialValue(type)});
    if (!id)
        return std::unexpected(id.error());
    return AutomergeForms::objectId(*id);
}

AutomergeDocument::Result<void> AutomergeDocument::remove(const AutomergeObjectId& object, const AutomergeProp& prop)
{
    if (isNegative(prop))
        return std::unexpected(negative());
    auto done = method(QStringLiteral("delete"), {object.text(), AutomergeForms::prop(prop)});
    if (!done)
        return std::unexpected(done.error());
    return {};
}

AutomergeDocument::Result<void> AutomergeDocument::splice(const AutomergeObjectId& text, qint64 index, qint64 removeCount,
                                                          const QString& insert)
{
    if (index < 0 || removeCount < 0)
        return std::unexpected(negative());
    if (!AutomergeForms::isWellFormed(insert))
        return std::unexpected(illFormed());
    auto done = method(QStringLiteral("splice"), {text.text(), number(index), number(removeCount), insert});
    if (!done)
        return std::unexpected(done.error());
    return {};
}

AutomergeDocument::Result<std::optional<AutomergeChangeHash>>
AutomergeDocument::commit(const std::optional<QString>& message, const std::optional<QDateTime>& time)
{
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    if (message && !AutomergeForms::isWellFormed(*message))
        return std::unexpected(illFormed());
    const JSONValue messageValue = message ? JSONValue(*message) : JSONValue();
    const JSONValue timeValue = time ? JSONValue(double(time->toSecsSinceEpoch())) : JSONValue();
    auto hash = method(QStringLiteral("commit"), {messageValue, timeValue});
    if (!hash)
        return std::unexpected(hash.error());
    if (hash->isNull())
        return std::optional<AutomergeChangeHash>();
    const QString* hex = hash->as<QString>();
    const std::optional<AutomergeChangeHash> read = hex ? AutomergeChangeHash::fromHex(*hex) : std::nullopt;
    if (!read)
        return std::unexpected(AutomergeError{AutomergeError::Kind::UnexpectedAnswer,
                                              QStringLiteral("The Automerge library answered with a malformed change hash.")});
    return read;
}

AutomergeDocument::Result<AutomergeHeads> AutomergeDocument::heads()
{
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    auto list = method(QStringLiteral("getHeads"));
    if (!list)
        return std::unexpected(list.error());
    return AutomergeForms::heads(*list);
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
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    if (hash.isNull())
        return std::optional<AutomergeChange>();
    auto metadata = method(QStringLiteral("getChangeMetaByHash"), {hash.hex()});
    if (!metadata)
        return std::unexpected(metadata.error());
    if (metadata->isNull())
        return std::optional<AutomergeChange>();
    auto bytes = method<QByteArray>(QStringLiteral("getChangeByHash"), {hash.hex()});
    if (!bytes)
        return std::unexpected(bytes.error());
    auto change = AutomergeForms::change(*metadata, *bytes);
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

AutomergeDocument::Result<void> AutomergeDocument::applyEncodedChanges(const QByteArray& bytes)
{
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    auto done = method(QStringLiteral("loadIncremental"), {bytes});
    if (!done)
        return std::unexpected(done.error());
    return {};
}

AutomergeDocument::Result<QList<AutomergePatch>> AutomergeDocument::applyEncodedChangesWithPatches(const QByteArray& bytes)
{
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    auto patches = glue(QStringLiteral("applyWithPatches"), {bytes});
    if (!patches)
        return std::unexpected(patches.error());
    return AutomergeForms::patches(*patches);
}

AutomergeDocument::Result<void> AutomergeDocument::sameHost(const AutomergeDocument& other) const
{
    if (auto ok = other.closable(); !ok)
        return std::unexpected(ok.error());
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
    auto done = method(QStringLiteral("merge"), {other.m_handle});
    if (!done)
        return std::unexpected(done.error());
    return {};
}

AutomergeDocument::Result<QList<AutomergePatch>> AutomergeDocument::mergeWithPatches(AutomergeDocument& other)
{
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    if (auto ok = sameHost(other); !ok)
        return std::unexpected(ok.error());
    auto patches = glue(QStringLiteral("mergeWithPatches"), {other.m_handle});
    if (!patches)
        return std::unexpected(patches.error());
    return AutomergeForms::patches(*patches);
}

AutomergeDocument::Result<AutomergeDocument> AutomergeDocument::fork(const std::optional<AutomergeActorId>& actor)
{
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    return adopt(m_host, m_host->javaScript().call<JavaScriptValue>(m_handle, QStringLiteral("fork"), {actorOrNull(actor)}));
}

AutomergeDocument::Result<AutomergeDocument> AutomergeDocument::forkAt(const AutomergeHeads& heads,
                                                                       const std::optional<AutomergeActorId>& actor)
{
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    return adopt(m_host, m_host->javaScript().call<JavaScriptValue>(m_handle, QStringLiteral("fork"),
                                                                    {actorOrNull(actor), AutomergeForms::heads(heads)}));
}

AutomergeDocument::Result<void> AutomergeDocument::startPatches()
{
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    auto done = method(QStringLiteral("updateDiffCursor"));
    if (!done)
        return std::unexpected(done.error());
    return {};
}

AutomergeDocument::Result<QList<AutomergePatch>> AutomergeDocument::patchesSinceStart()
{
    if (auto ok = closable(); !ok)
        return std::unexpected(ok.error());
    auto patches = glue(QStringLiteral("patchesSinceCursor"));
    if (!patches)
        return std::unexpected(patches.error());
    return AutomergeForms::patches(*patches);
}

AutomergeDocument::Result<void> AutomergeDocument::rollback()
{
    auto done = method(QStringLiteral("rollback"));
    if (!done)
        return std::unexpected(done.error());
    return {};
}
