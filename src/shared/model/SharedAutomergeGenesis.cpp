/*
 * Supplies the fixed first change of a script document and turns object ids into identities that
 * can be compared between copies. A new document takes the genesis change in by merging, so its
 * own actor stays apart from the one that change was encoded with. The text form of an id is
 * decoded to bytes and passed to the byte parser, which cuts out the actor index and keeps the
 * rest.
 */
#include "shared/model/SharedAutomergeGenesis.h"

#include "crypto/E2EEBytes.h"
#include "shared/model/SharedAutomergeFraming.h"

#include <QtGlobal>

namespace SharedAutomerge {

namespace {

// Change chunk: magic, checksum, type 1, 24 contents bytes: no dependencies, the all-zero 16-byte
// actor, sequence 1, start op 1, time 0, no message, no other actors, no operation columns.
constexpr QStringView GenesisBase64URL = u"hW9Kg0UFhzUBGAAQAAAAAAAAAAAAAAAAAAAAAAEBAAAAAA";

// Gives the offset just past the number at `at` and drops its value. `limit` counts from the start
// of `bytes`, not from `at`.
std::optional<qsizetype> ulebEnd(QByteArrayView bytes, qsizetype at, qsizetype limit)
{
    const auto value = Framing::readUleb(bytes.first(limit), at);
    if (!value)
        return std::nullopt;
    return at;
}

} // namespace

const QByteArray& sharedRootChange()
{
    // Decoded once, on first use; a constant of the wrong length ends the process, so callers need
    // no error path.
    static const QByteArray bytes = [] {
        auto decoded = E2EEBytes::data(GenesisBase64URL);
        if (!decoded || decoded->size() != 34)
            qFatal("The genesis change constant does not decode");
        return *decoded;
    }();
    return bytes;
}

const QString& sharedRootActor()
{
    static const QString actor(32, u'0');
    return actor;
}

std::expected<AutomergeDocument, SharedAutomergeError> createScript(const std::shared_ptr<AutomergeHost>& host,
                                                                    const std::optional<AutomergeActorId>& actor)
{
    auto document = AutomergeDocument::create(host, actor);
    if (!document)
        return std::unexpected(SharedAutomergeError::fromLibrary(document.error()));
    auto genesis = AutomergeDocument::load(host, sharedRootChange());
    if (!genesis)
        return std::unexpected(SharedAutomergeError::fromLibrary(genesis.error()));
    if (auto merged = document->merge(*genesis); !merged)
        return std::unexpected(SharedAutomergeError::fromLibrary(merged.error()));
    return std::move(*document);
}

// The layout is 0x10, actor length, actor, actor index, counter; a lone zero byte is the root. For
// example, 10 02 AA BB 05 07 has its actor end at 4 and its index at 5, and becomes 10 02 AA BB
// 07.
std::optional<NativeObjectIdentity> identityOfSerialized(const QByteArray& bytes)
{
    if (bytes.size() == 1 && bytes[0] == '\0')
        return NativeObjectIdentity{bytes};
    if (bytes.size() < 2 || quint8(bytes[0]) != 0x10)
        return std::nullopt;
    const QByteArrayView view(bytes);
    qsizetype at = 1;
    const auto length = Framing::readUleb(view, at);
    // The last comparison demands at least one byte after the actor, which keeps the slices below
    // in range.
    if (!length || *length < 1 || *length > quint64(bytes.size() - at) || qsizetype(*length) >= bytes.size() - at)
        return std::nullopt;
    const qsizetype actorEnd = at + qsizetype(*length);
    // The actor index must end before the last byte; the counter must end exactly at it.
    const auto indexEnd = ulebEnd(view, actorEnd, bytes.size() - 1);
    if (!indexEnd)
        return std::nullopt;
    const auto counterEnd = ulebEnd(view, *indexEnd, bytes.size());
    if (!counterEnd || *counterEnd != bytes.size())
        return std::nullopt;
    return NativeObjectIdentity{bytes.first(actorEnd) + bytes.sliced(*indexEnd)};
}

std::optional<NativeObjectIdentity> identity(QStringView description)
{
    if (description == u"ObjId.ROOT")
        return NativeObjectIdentity{QByteArray(1, '\0')};
    if (!description.startsWith(u"ObjId(") || !description.endsWith(u')'))
        return std::nullopt;
    // Drops the 6 characters of "ObjId(" and the closing parenthesis, 7 in all.
    const QStringView hex = description.sliced(6, description.size() - 7);
    if (hex.isEmpty() || hex.size() % 2 != 0)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    // Uppercase digits give -1 and are refused, so an id has one accepted spelling.
    const auto digit = [](QChar c) -> int {
        if (c >= u'0' && c <= u'9')
            return c.unicode() - u'0';
        if (c >= u'a' && c <= u'f')
            return c.unicode() - u'a' + 10;
        return -1;
    };
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]);
        const int low = digit(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.append(char(high << 4 | low));
    }
    // The root map is only ever named "ObjId.ROOT".
    if (bytes.size() < 2)
        return std::nullopt;
    return identityOfSerialized(bytes);
}

std::optional<NativeObjectIdentity> identity(const AutomergeObjectId& object)
{
    if (object.isNull())
        return std::nullopt;
    return NativeObjectIdentity{object.identity()};
}

NativeTextEncoding textEncoding(const AutomergeDocument&)
{
    return NativeTextEncoding::utf16;
}

} // namespace SharedAutomerge
