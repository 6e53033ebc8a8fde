/*
 * Writes a presence as JSON text by hand and reads it back strictly. The helpers take a member
 * pointer that may be null, so in most places a missing member is refused just like one of the
 * wrong type, and the first refusal drops the whole document. encode() ends by running decode() on
 * its own bytes, which makes the reader's rules the final test for sending as well.
 */
#include "shared_relay/presence/NativePresenceCodec.h"

#include "crypto/shared/SharedJSON.h"
#include "platform/JsonFields.h"

#include <QLocale>
#include <QStringBuilder>

#include <cmath>

using namespace Qt::StringLiterals;

namespace NativePresenceCodec {

namespace {

// A nested value read three ways: no Field when malformed, an empty Field for JSON null, else the value.
template<typename T> using Field = std::optional<std::optional<T>>;

// The pointer leads into the object's own storage, so it is valid only while that object lives
// unchanged.
const SharedJSON::Value* member(const SharedJSON::Object& object, const QString& key)
{
    const auto found = object.constFind(key);
    return found == object.cend() ? nullptr : &*found;
}

QString pointJSON(const std::optional<NativePresencePoint>& point)
{
    if (!point)
        return u"null"_s;
    return u"{\"elementId\":"_s % QString::number(point->elementId) % u",\"offset\":"_s % QString::number(point->offset)
        % u"}"_s;
}

// Element ids and offsets share this range, which starts at 0.
std::optional<qint64> whole(const SharedJSON::Value* value)
{
    if (!value || !value->isNumber())
        return std::nullopt;
    return JsonFields::whole(value->number(), {0, JsonFields::IntegerRange::safe().highest}); // -0 reads as 0
}

// A value beyond the limit in either direction is refused, not clamped; the limit itself passes.
std::optional<double> coordinate(const SharedJSON::Value* value)
{
    if (!value || !value->isNumber())
        return std::nullopt;
    const double number = value->number();
    if (!std::isfinite(number) || std::abs(number) > CoordinateLimit)
        return std::nullopt;
    return number;
}

// An empty key is refused here only. encode() has no test of its own for it and learns of it
// through decode(), as notSendable.
bool isCardKey(const QString& key)
{
    return !key.isEmpty() && key.size() <= CardKeyLimit && SharedJSON::isWellFormed(key);
}

std::optional<NativePresence::View> view(const SharedJSON::Value* value)
{
    if (!value || !value->isString())
        return std::nullopt;
    return NativePresence::viewFromRawValue(value->string());
}

Field<NativePresencePoint> point(const SharedJSON::Value* value)
{
    if (!value)
        return std::nullopt;
    // A filled outer optional around an empty inner one: the member was there and said "none".
    // Returning std::nullopt instead would mark the document as malformed.
    if (value->isNull())
        return std::optional<NativePresencePoint>();
    if (!value->isObject())
        return std::nullopt;
    const auto& object = value->object();
    const auto elementId = whole(member(object, u"elementId"_s));
    if (!elementId)
        return std::nullopt;
    const auto offset = whole(member(object, u"offset"_s));
    if (!offset)
        return std::nullopt;
    return std::optional(NativePresencePoint{*elementId, *offset});
}

Field<NativePresence::Board> board(const SharedJSON::Value* value)
{
    if (!value)
        return std::nullopt;
    if (value->isNull())
        return std::optional<NativePresence::Board>();
    if (!value->isObject())
        return std::nullopt;
    const auto& object = value->object();
    NativePresence::Board board;
    const auto x = coordinate(member(object, u"x"_s));
    if (!x)
        return std::nullopt;
    const auto y = coordinate(member(object, u"y"_s));
    if (!y)
        return std::nullopt;
    board.x = *x;
    board.y = *y;

    // This member must be present, as null or an object; leaving it out is an error, unlike
    // "selected" below.
    const auto* dragging = member(object, u"dragging"_s);
    if (!dragging || !(dragging->isNull() || dragging->isObject()))
        return std::nullopt;
    if (dragging->isObject()) {
        const auto& card = dragging->object();
        const auto cardX = coordinate(member(card, u"x"_s));
        if (!cardX)
            return std::nullopt;
        const auto cardY = coordinate(member(card, u"y"_s));
        if (!cardY)
            return std::nullopt;
        const auto* key = member(card, u"cardKey"_s);
        if (!key || !key->isString() || !isCardKey(key->string()))
            return std::nullopt;
        board.dragging = NativePresence::Board::Dragging{key->string(), *cardX, *cardY};
    }

    // May be missing or null, both meaning no selected card. A text that is no card key still
    // refuses the whole board.
    if (const auto* selected = member(object, u"selected"_s)) {
        if (selected->isString()) {
            if (!isCardKey(selected->string()))
                return std::nullopt;
            board.selected = selected->string();
        } else if (!selected->isNull()) {
            return std::nullopt;
        }
    }
    return std::optional(board);
}

} // namespace

QString number(double value)
{
    // JSON has no NaN or infinity. The null written here is refused by coordinate(), so encode()
    // fails instead of sending a false position.
    if (!std::isfinite(value))
        return u"null"_s;
    // -0 compares equal to 0, so it is written without its sign.
    if (value == 0)
        return u"0"_s;
    // Whole values are written as plain digits: 1000000 stays "1000000", where the 'g' format
    // would give "1e+06". The bound keeps the cast well inside qint64.
    if (std::trunc(value) == value && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    // The shortest digits that read back as the same double, so 0.1 is written as "0.1".
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::expected<QByteArray, NativePresenceError> encode(const NativePresence& presence)
{
    // Length is tested ahead of decode() so that the caller learns of cardKeyTooLong; decode()
    // would refuse such a key too, but only as notSendable.
    if (presence.board) {
        if (presence.board->dragging && presence.board->dragging->cardKey.size() > CardKeyLimit)
            return std::unexpected(NativePresenceError::cardKeyTooLong);
        if (presence.board->selected && presence.board->selected->size() > CardKeyLimit)
            return std::unexpected(NativePresenceError::cardKeyTooLong);
        // UTF-8 would carry a lone surrogate as a replacement character, a key the reader would accept
        // but not the one given.
        if ((presence.board->dragging && !SharedJSON::isWellFormed(presence.board->dragging->cardKey))
            || (presence.board->selected && !SharedJSON::isWellFormed(*presence.board->selected)))
            return std::unexpected(NativePresenceError::notSendable);
    }

    QString boardJSON = u"null"_s;
    if (const auto& board = presence.board) {
        QString dragging = u"null"_s;
        if (board->dragging)
            dragging = u"{\"cardKey\":"_s % SharedJSON::quoted(board->dragging->cardKey) % u",\"x\":"_s
                % number(board->dragging->x) % u",\"y\":"_s % number(board->dragging->y) % u"}"_s;
        // "dragging" is written even when null, because the reader requires it, while "selected"
        // is left out when there is none.
        boardJSON = u"{\"x\":"_s % number(board->x) % u",\"y\":"_s % number(board->y) % u",\"dragging\":"_s % dragging
            % (board->selected ? u",\"selected\":"_s % SharedJSON::quoted(*board->selected) : QString()) % u"}"_s;
    }
    const QString json = u"{\"v\":1,\"view\":"_s % SharedJSON::quoted(NativePresence::rawValue(presence.view))
        % u",\"caret\":"_s % pointJSON(presence.caret) % u",\"anchor\":"_s % pointJSON(presence.anchor)
        % u",\"typing\":"_s % (presence.typing ? u"true"_s : u"false"_s) % u",\"board\":"_s % boardJSON % u"}"_s;
    QByteArray bytes = json.toUtf8();
    // Catches what was not tested above: a coordinate that is not finite or is over the limit, an
    // empty card key, or a document that is too large.
    if (!decode(bytes))
        return std::unexpected(NativePresenceError::notSendable);
    return bytes;
}

std::optional<NativePresence> decode(QByteArrayView bytes)
{
    // The limit is exclusive: a document of exactly SizeLimit bytes is refused. Tested before
    // parsing, so an oversized input is never parsed.
    if (bytes.size() >= SizeLimit)
        return std::nullopt;
    // A leading UTF-8 byte order mark is refused, not skipped.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return std::nullopt;
    const auto value = SharedJSON::parse(bytes);
    if (!value || !value->isObject())
        return std::nullopt;
    const auto& object = value->object();

    // Members not asked for by name here or in the helpers are not looked at.
    const auto* version = member(object, u"v"_s);
    if (!version || !version->isNumber() || version->number() != 1)
        return std::nullopt;
    const auto shownView = view(member(object, u"view"_s));
    if (!shownView)
        return std::nullopt;
    const auto caret = point(member(object, u"caret"_s));
    if (!caret)
        return std::nullopt;
    const auto anchor = point(member(object, u"anchor"_s));
    if (!anchor)
        return std::nullopt;
    const auto shownBoard = board(member(object, u"board"_s));
    if (!shownBoard)
        return std::nullopt;
    const auto* typing = member(object, u"typing"_s);
    if (!typing || !typing->isBool())
        return std::nullopt;

    // Filled by position in the struct's field order. caret and anchor have the same type, so
    // swapping them there would still compile and silently exchange the two. Each star removes
    // only the outer optional; an inner empty one stays as "none".
    return NativePresence{*shownView, *caret, *anchor, typing->boolean(), *shownBoard};
}

} // namespace NativePresenceCodec
