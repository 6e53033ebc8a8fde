/*
 * Builds the pending wraps and the rotation history of a shared document from parsed JSON, all or
 * nothing. Each read() checks that it has an object, reads the members through the wire rules and
 * constructs the result only once all of them passed. Lists go through allOf(), so one bad element
 * refuses the whole answer and a caller never sees a shortened list.
 */
#include "service/NativePendingWraps.h"

#include "service/NativeCollaborationWire.h"

using namespace Qt::StringLiterals;
namespace wire = NativeCollaborationWire;

namespace {

// Every element read by `read`; nothing when one of them is refused.
template<typename T, typename Read> std::optional<QList<T>> allOf(const JSONValue* value, Read read)
{
    // A missing key or a value that is not an array is refused, while an empty array gives an
    // empty list.
    const JSONArray* entries = wire::array(value);
    if (!entries)
        return std::nullopt;
    QList<T> list;
    list.reserve(entries->size());
    for (const JSONValue& entry : *entries) {
        std::optional<T> item = read(&entry);
        if (!item)
            return std::nullopt;
        list.append(std::move(*item));
    }
    return list;
}

std::optional<NativeRotationHistory::Note> readNote(const JSONValue* value)
{
    const JSONObject* o = wire::object(value);
    if (!o)
        return std::nullopt;
    // Notes start at generation 2, whereas wraps below start at 1: a note with generation 1
    // refuses the whole history.
    const auto generation = wire::whole(wire::field(*o, u"generation"_s), 2);
    auto authorId = wire::userId(wire::field(*o, u"authorId"_s));
    auto ct = wire::string(wire::field(*o, u"ct"_s));
    if (!generation || !authorId || !ct)
        return std::nullopt;
    return NativeRotationHistory::Note{*generation, std::move(*authorId), std::move(*ct)};
}

std::optional<NativeRotationHistory::Wrap> readWrap(const JSONValue* value)
{
    const JSONObject* o = wire::object(value);
    if (!o)
        return std::nullopt;
    const auto generation = wire::whole(wire::field(*o, u"generation"_s), 1);
    auto wrappedKey = wire::string(wire::field(*o, u"wrappedKey"_s));
    if (!generation || !wrappedKey)
        return std::nullopt;
    NativeRotationHistory::Wrap wrap{*generation, std::move(*wrappedKey), {}, {}};

    // The key must be present. Null leaves wrappedBy empty, and a string must pass the userId()
    // rule, which nullableString() would not check.
    const JSONValue* wrappedBy = wire::field(*o, u"wrappedBy"_s);
    if (!wrappedBy)
        return std::nullopt;
    if (!wrappedBy->isNull()) {
        wrap.wrappedBy = wire::userId(wrappedBy);
        if (!wrap.wrappedBy)
            return std::nullopt;
    }
    // Same three cases without the normalization rule: a missing key or a number refuses the wrap,
    // null gives no key id, and a string is kept as it is.
    const wire::Nullable keyId = wire::nullableString(*o, u"wrappedByKeyId"_s);
    if (!keyId.isValid())
        return std::nullopt;
    wrap.wrappedByKeyId = keyId.value();
    return wrap;
}

} // namespace

std::optional<NativePendingWrap> NativePendingWrap::read(const JSONValue* value)
{
    const JSONObject* o = wire::object(value);
    if (!o)
        return std::nullopt;
    auto userId = wire::nonEmptyUserId(wire::field(*o, u"userId"_s));
    auto publicKey = wire::string(wire::field(*o, u"publicKey"_s));
    auto identityKeyId = wire::string(wire::field(*o, u"identityKeyId"_s));
    // A missing reason skips the conversion, and matching is exact: "reset" passes, "Reset" does
    // not. A reason added to the service must be added to NativePendingWrapReason too, or one
    // entry using it makes the whole pending list unreadable.
    const auto reason = wire::string(wire::field(*o, u"reason"_s)).and_then(enumFromRaw<NativePendingWrapReason>);
    auto email = wire::string(wire::field(*o, u"email"_s));
    const auto version = wire::whole(wire::field(*o, u"identityKeyVersion"_s), 1);
    // Only the user id has to be non-empty; an empty publicKey, identityKeyId or email passes
    // here.
    if (!userId || !publicKey || !identityKeyId || !reason || !email || !version)
        return std::nullopt;
    return NativePendingWrap{std::move(*userId), std::move(*publicKey), std::move(*identityKeyId), *version, *reason,
                             std::move(*email)};
}

std::optional<NativePendingWraps> NativePendingWraps::read(const JSONValue* value)
{
    const JSONObject* o = wire::object(value);
    if (!o)
        return std::nullopt;
    auto documentId = wire::nonEmptyString(wire::field(*o, u"documentId"_s));
    const auto generation = wire::whole(wire::field(*o, u"generation"_s), 1);
    if (!documentId || !generation)
        return std::nullopt;
    auto pending = allOf<NativePendingWrap>(wire::field(*o, u"pending"_s), NativePendingWrap::read);
    if (!pending)
        return std::nullopt;
    return NativePendingWraps{std::move(*documentId), *generation, std::move(*pending)};
}

// The lists are read independently and keep the order of the answer. Generations are not compared
// within or between them, so code using the history can't assume sorted, unique or matching ones.
std::optional<NativeRotationHistory> NativeRotationHistory::read(const JSONValue* value)
{
    const JSONObject* o = wire::object(value);
    if (!o)
        return std::nullopt;
    auto notes = allOf<Note>(wire::field(*o, u"notes"_s), readNote);
    auto wraps = allOf<Wrap>(wire::field(*o, u"wraps"_s), readWrap);
    if (!notes || !wraps)
        return std::nullopt;
    return NativeRotationHistory{std::move(*notes), std::move(*wraps)};
}
