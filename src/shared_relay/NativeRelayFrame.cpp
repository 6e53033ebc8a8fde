/*
 * Turns relay texts into typed frames and client frames into text. Reading goes from the size
 * check through JSON parsing to a builder that picks the case by "t" and validates each member it
 * needs; the first failure yields no frame. Writing uses the same path in reverse as a check: the
 * text made for a presence is read back and must equal the frame it came from.
 */
#include "shared_relay/NativeRelayFrame.h"

#include "crypto/shared/SharedJSON.h"
#include "platform/JsonFields.h"

using namespace Qt::StringLiterals;

namespace {

using Fields = SharedJSON::Object;

// Null means the member is absent; a member present with a JSON null still gives a pointer, a
// difference the change frame relies on. The pointer leads into `fields` and must not outlive it.
const SharedJSON::Value* member(const Fields& fields, const QString& name)
{
    const auto found = fields.constFind(name);
    return found == fields.cend() ? nullptr : &*found;
}

bool isLowerHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

// Accepts 36 characters, dashes at 8, 13, 18 and 23 and lowercase hex elsewhere. Uppercase is
// refused rather than folded, so equal ids are equal strings.
std::optional<QString> conn(const SharedJSON::Value* value)
{
    if (!value || !value->isString())
        return std::nullopt;
    const QString& text = value->string();
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != u'-' : !isLowerHex(text[i]))
            return std::nullopt;
    }
    return text;
}

std::optional<QString> name(const SharedJSON::Value* value)
{
    if (!value || !value->isString())
        return std::nullopt;
    const QString& text = value->string();
    if (text.isEmpty() || text.size() > 128 || !SharedJSON::isWellFormed(text))
        return std::nullopt;
    // Text not already in composed form is refused, not normalized: "e" followed by U+0301 fails,
    // since its composed form is the single character U+00E9. Ids can then be compared code unit
    // by code unit.
    if (text.normalized(QString::NormalizationForm_C) != text)
        return std::nullopt;
    return text;
}

// A whole number from `minimum` up to the largest safe integer.
std::optional<qint64> count(const SharedJSON::Value* value, qint64 minimum)
{
    if (!value || !value->isNumber())
        return std::nullopt;
    // Past 2^53 - 1 a double can no longer tell neighbouring integers apart, so a larger number
    // could silently stand for another one.
    return JsonFields::whole(value->number(), {double(minimum), JsonFields::IntegerRange::safe().highest});
}

bool isBase64URL(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
}

// Checks the alphabet and the length only, without decoding; "=" padding is outside the alphabet
// and refused. A text of exactly `maximum` characters passes.
std::optional<QString> sealed(const SharedJSON::Value* value, qsizetype maximum)
{
    if (!value || !value->isString())
        return std::nullopt;
    const QString& text = value->string();
    if (text.isEmpty() || text.size() > maximum)
        return std::nullopt;
    for (QChar c : text) {
        if (!isBase64URL(c))
            return std::nullopt;
    }
    return text;
}

// Size first, so an oversized message costs no JSON work.
std::optional<Fields> fields(const QString& text, qsizetype maximum)
{
    // Counts UTF-16 code units, not UTF-8 bytes. A text that opens with a byte order mark is no
    // frame either.
    if (text.size() > maximum || text.startsWith(QChar(0xFEFF)))
        return std::nullopt;
    auto parsed = SharedJSON::parse(text.toUtf8());
    if (!parsed || !parsed->isObject())
        return std::nullopt;
    return parsed->object();
}

bool isType(const Fields& fields, QLatin1StringView type)
{
    const SharedJSON::Value* t = member(fields, u"t"_s);
    return t && t->isString() && t->string() == type;
}

std::optional<NativeRelayPeer> peer(const SharedJSON::Value& value)
{
    if (!value.isObject())
        return std::nullopt;
    const auto c = conn(member(value.object(), u"conn"_s));
    const auto user = name(member(value.object(), u"userId"_s));
    if (!c || !user)
        return std::nullopt;
    return NativeRelayPeer{*c, *user};
}

// Members a case does not ask for are ignored. A type matching no branch, the client's "bye" among
// them, falls through to nothing, just as a malformed frame does.
std::optional<NativeRelayFrame> buildServer(const Fields& f)
{
    const SharedJSON::Value* t = member(f, u"t"_s);
    if (!t || !t->isString())
        return std::nullopt;
    if (isType(f, "hello"_L1)) {
        const auto c = conn(member(f, u"conn"_s));
        const SharedJSON::Value* list = member(f, u"peers"_s);
        // The list's length is checked before any entry is read: 100 peers pass, 101 lose the
        // whole frame.
        if (!c || !list || !list->isArray() || list->array().size() > NativeRelayFrame::peersLimit)
            return std::nullopt;
        NativeRelayFrame::Hello hello{*c, {}};
        for (const SharedJSON::Value& entry : list->array()) {
            const auto p = peer(entry);
            // One bad peer drops the entire greeting, so a Hello never carries a partial list.
            if (!p)
                return std::nullopt;
            hello.peers.append(*p);
        }
        return hello;
    }
    if (isType(f, "joined"_L1)) {
        const auto c = conn(member(f, u"conn"_s));
        const auto user = name(member(f, u"userId"_s));
        if (!c || !user)
            return std::nullopt;
        return NativeRelayFrame::Joined{*c, *user};
    }
    // The service's presence needs the sender's conn and userId; the client's form of the same
    // type, read in buildClient, has neither.
    if (isType(f, "presence"_L1)) {
        const auto c = conn(member(f, u"conn"_s));
        const auto user = name(member(f, u"userId"_s));
        const auto generation = count(member(f, u"generation"_s), 1);
        const auto ct = sealed(member(f, u"ct"_s), NativeRelayFrame::presenceCtLimit);
        if (!c || !user || !generation || !ct)
            return std::nullopt;
        return NativeRelayFrame::Presence{*c, *user, *generation, *ct};
    }
    if (isType(f, "left"_L1)) {
        const auto c = conn(member(f, u"conn"_s));
        if (!c)
            return std::nullopt;
        return NativeRelayFrame::Left{*c};
    }
    if (isType(f, "change"_L1)) {
        const auto seq = count(member(f, u"seq"_s), 1);
        const auto author = name(member(f, u"authorId"_s));
        const auto generation = count(member(f, u"generation"_s), 1);
        if (!seq || !author || !generation)
            return std::nullopt;
        NativeRelayFrame::Change change{*seq, *author, *generation, std::nullopt};
        // Absent or valid: a present "ct" that is not sealed text (null included) spoils the frame.
        if (const SharedJSON::Value* ct = member(f, u"ct"_s)) {
            change.ct = sealed(ct, NativeRelayFrame::changeCtLimit);
            if (!change.ct)
                return std::nullopt;
        }
        return change;
    }
    if (isType(f, "snapshot"_L1)) {
        // A revision may be 0, while change numbers and generations start at 1.
        const auto revision = count(member(f, u"revision"_s), 0);
        if (!revision)
            return std::nullopt;
        return NativeRelayFrame::Snapshot{*revision};
    }
    if (isType(f, "rotated"_L1)) {
        const auto generation = count(member(f, u"generation"_s), 1);
        if (!generation)
            return std::nullopt;
        return NativeRelayFrame::Rotated{*generation};
    }
    // These two carry no data, so the type alone makes the frame.
    if (isType(f, "members"_L1))
        return NativeRelayFrame::Members{};
    if (isType(f, "revoked"_L1))
        return NativeRelayFrame::Revoked{};
    return std::nullopt;
}

// Serves the read-back in encodeClient, and accepts only the two cases a client sends.
std::optional<NativeRelayFrame> buildClient(const Fields& f)
{
    if (isType(f, "bye"_L1))
        return NativeRelayFrame::Bye{};
    if (isType(f, "presence"_L1)) {
        const auto generation = count(member(f, u"generation"_s), 1);
        const auto ct = sealed(member(f, u"ct"_s), NativeRelayFrame::presenceCtLimit);
        if (!generation || !ct)
            return std::nullopt;
        return NativeRelayFrame::ClientPresence{*generation, *ct};
    }
    return std::nullopt;
}

} // namespace

std::expected<QString, NativeRelayFrame::EncodeError> NativeRelayFrame::encodeClient(const NativeRelayFrame& frame)
{
    if (frame.is<Bye>())
        return u"{\"t\":\"bye\"}"_s;
    const auto* presence = frame.as<ClientPresence>();
    if (!presence)
        return std::unexpected(EncodeError::notAClientFrame);
    // Plain concatenation, unescaped: the read-back below refuses anything that would not survive it.
    const QString text = u"{\"t\":\"presence\",\"generation\":"_s + QString::number(presence->generation)
        + u",\"ct\":\""_s + presence->ct + u"\"}"_s;
    // The longest valid presence fits: 4,096 sealed characters, 16 digits of generation and 38 of
    // fixed text make 4,150, under the limit of 4,224.
    const auto read = fields(text, clientTextLimit);
    const auto back = read ? buildClient(*read) : std::nullopt;
    // Parsing alone is not enough: a ct of a","x":"b would read back as valid JSON with ct "a",
    // and only the comparison with the original frame refuses it. A generation of 0 already fails
    // in buildClient.
    if (!back || *back != frame)
        return std::unexpected(EncodeError::notAClientFrame);
    return text;
}

// Gives nothing for text that is too long, malformed or of an unknown type, and the caller cannot
// tell these apart.
std::optional<NativeRelayFrame> NativeRelayFrame::decodeServer(const QString& text)
{
    const auto read = fields(text, serverTextLimit);
    return read ? buildServer(*read) : std::nullopt;
}
