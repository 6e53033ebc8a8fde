/*
 * Maps a failed answer of the collaboration service to one error value. The status alone settles
 * most cases; for 403, 409, 410 and 413 the JSON body's code is looked up in a constant table,
 * which also holds the status each code belongs to. The same table serves the conversions between
 * codes and their wire text. The factories set the kind plus the fields that kind uses, and the
 * retry header is parsed into a bounded number of seconds.
 */
#include "service/NativeSharedSyncError.h"

#include "service/NativeCollaborationWire.h"

#include "platform/JsonReader.h"

#include <QHashFunctions>

#include <algorithm>
#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

struct CodeEntry {
    NativeCollaborationCode::Value value;
    const char* raw;
    int status;
};

// Rows are found by using the enum's number as an index, so their order must follow the enum's
// values from 0. A new code needs its row at the matching place and a larger array size.
constexpr std::array<CodeEntry, 18> codeTable{{
    {NativeCollaborationCode::notAMember, "not_a_member", 403},
    {NativeCollaborationCode::roleNotAllowed, "role_not_allowed", 403},
    {NativeCollaborationCode::listenAndAnalysisOffShared, "listen_and_analysis_off_shared", 403},
    {NativeCollaborationCode::memberLimit, "member_limit", 409},
    {NativeCollaborationCode::keyRotated, "key_rotated", 409},
    {NativeCollaborationCode::snapshotRequired, "snapshot_required", 409},
    {NativeCollaborationCode::snapshotStale, "snapshot_stale", 409},
    {NativeCollaborationCode::rotationStale, "rotation_stale", 409},
    {NativeCollaborationCode::rotationNotRequired, "rotation_not_required", 409},
    {NativeCollaborationCode::shareStale, "share_stale", 409},
    {NativeCollaborationCode::lastKeyHolder, "last_key_holder", 409},
    {NativeCollaborationCode::identityKeyMissing, "identity_key_missing", 409},
    {NativeCollaborationCode::identityKeyExists, "identity_key_exists", 409},
    {NativeCollaborationCode::identityKeyMismatch, "identity_key_mismatch", 409},
    {NativeCollaborationCode::rootMustTransfer, "root_must_transfer", 409},
    {NativeCollaborationCode::scriptInTrash, "script_in_trash", 409},
    {NativeCollaborationCode::documentShared, "document_shared", 410},
    {NativeCollaborationCode::batchTooLarge, "batch_too_large", 413},
}};

// Expands the indexes 0 to 17 into one code per table row at compile time, so the list of all
// codes can't drift from the table.
template<std::size_t... I> constexpr auto codesOf(std::index_sequence<I...>)
{
    return std::array<NativeCollaborationCode, sizeof...(I)>{NativeCollaborationCode(codeTable[I].value)...};
}

constexpr auto allCodes = codesOf(std::make_index_sequence<codeTable.size()>());

const CodeEntry& entry(NativeCollaborationCode code)
{
    // No search and no bounds check: this relies on the row order of the table.
    return codeTable[std::size_t(code.value())];
}

// White space as the header trim understands it: tabs and the space separators, not line breaks.
bool isSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

std::optional<NativeCollaborationCode> NativeCollaborationCode::fromRaw(const QString& raw)
{
    for (const CodeEntry& e : codeTable) {
        // The match is exact, including case. Text not in the table gives nothing, which lets the
        // caller fall back to a general error.
        if (raw == QLatin1StringView(e.raw))
            return NativeCollaborationCode(e.value);
    }
    return std::nullopt;
}

std::span<const NativeCollaborationCode> NativeCollaborationCode::allCases()
{
    // The span points at a constant with static lifetime, so callers may keep it.
    return allCodes;
}

QString NativeCollaborationCode::rawValue() const
{
    return QString::fromLatin1(entry(*this).raw);
}

int NativeCollaborationCode::status() const
{
    return entry(*this).status;
}

// Hashes the wire text, so equal codes hash alike under the same seed.
size_t qHash(NativeCollaborationCode code, size_t seed)
{
    return qHash(code.rawValue(), seed);
}

// The revision has two layers. The outer one is empty when the refusal is of a kind that carries
// no revision; the inner one is empty when it should carry one but none could be read.
NativeSharedSyncError NativeSharedSyncError::refused(NativeCollaborationCode code, QString message,
                                                     std::optional<std::optional<qint64>> revision)
{
    NativeSharedSyncError error(Kind::refused);
    error.m_code = code;
    error.m_message = std::move(message);
    error.m_revision = revision;
    return error;
}

NativeSharedSyncError NativeSharedSyncError::rateLimited(std::optional<double> retryAfter)
{
    NativeSharedSyncError error(Kind::rateLimited);
    error.m_retryAfter = retryAfter;
    return error;
}

NativeSharedSyncError NativeSharedSyncError::server(int status)
{
    NativeSharedSyncError error(Kind::server);
    error.m_status = status;
    return error;
}

NativeSharedSyncError NativeSharedSyncError::from(int status, const QByteArray& body,
                                                  const std::optional<QString>& retryAfter)
{
    // The cases that return here never look at the body. The four that break out need its code,
    // and anything else, such as 500, becomes a server error with its status.
    switch (status) {
    case 400:
        return invalidRequest();
    case 401:
        return signedOut();
    case 404:
        return collaborationOff();
    case 426:
        return updateRequired();
    case 429:
        return rateLimited(retryAfterSeconds(retryAfter));
    case 503:
        return offline();
    case 403:
    case 409:
    case 410:
    case 413:
        break;
    default:
        return server(status);
    }

    // The object pointer refers into the parsed value, so that value must outlive every use of it
    // below. A body that isn't JSON or isn't an object leaves the code empty.
    const auto parsed = JsonReader::read(body);
    const JSONObject* object = parsed ? parsed->as<JSONObject>() : nullptr;
    const auto code = object ? NativeCollaborationWire::string(NativeCollaborationWire::field(*object, u"code"_s))
                                   .and_then(&NativeCollaborationCode::fromRaw)
                             : std::nullopt;
    // The code counts only under its own status: key_rotated belongs to 409, so the same code in a
    // 403 answer ends as server(403).
    if (code && code->status() == status) {
        if (*code == NativeCollaborationCode::batchTooLarge)
            return tooLarge();
        // The message is optional; without a readable one the refusal carries an empty string.
        const QString message =
            NativeCollaborationWire::string(NativeCollaborationWire::field(*object, u"error"_s)).value_or(QString());
        std::optional<std::optional<qint64>> revision;
        // The assignment always fills the outer layer, even when the number is missing or
        // unreadable, so a stale share is told apart from the other refusals.
        if (*code == NativeCollaborationCode::shareStale)
            revision = NativeCollaborationWire::whole(NativeCollaborationWire::field(*object, u"revision"_s), 0);
        return refused(*code, message, revision);
    }
    // Reached without a usable code. A 413 still means the upload was too large, whoever sent the
    // answer; the other three keep just their status.
    return status == 413 ? tooLarge() : server(status);
}

// Accepts only a plain count of seconds. A missing header, a date, a sign or a fraction gives
// nothing, which leaves the rate-limit error without a waiting time.
std::optional<double> NativeSharedSyncError::retryAfterSeconds(const std::optional<QString>& header)
{
    if (!header)
        return std::nullopt;
    qsizetype begin = 0;
    qsizetype end = header->size();
    // The begin and end tests keep both loops inside the text; a header of spaces alone shrinks to
    // an empty range and is refused below.
    while (begin < end && isSpace(header->at(begin)))
        ++begin;
    while (end > begin && isSpace(header->at(end - 1)))
        --end;
    const QStringView digits = QStringView(*header).sliced(begin, end - begin);
    // Six digits reach 999999 at most, so the sum below can't overflow an int. Leading zeros count
    // too: "0000045" is refused.
    if (digits.isEmpty() || digits.size() > 6)
        return std::nullopt;
    int seconds = 0;
    for (const QChar c : digits) {
        // Compares against ASCII digits only, as the subtraction below needs; digits of other
        // scripts are refused.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // For "45" the value goes from 0 to 4, then to 4 * 10 + 5 = 45.
        seconds = seconds * 10 + (c.unicode() - u'0');
    }
    // Waits are capped at two minutes: "300" gives 120, "45" stays 45 and "0" stays 0.
    return double(std::min(seconds, 120));
}

QString NativeSharedSyncError::debugName() const
{
    // Only the code and the status are put into the name; the service's message, the revision and
    // the waiting time stay out.
    switch (m_kind) {
    case Kind::refused:
        return u"refused(%1)"_s.arg(m_code ? m_code->rawValue() : QString());
    case Kind::rateLimited:
        return u"rateLimited"_s;
    case Kind::server:
        return u"server(%1)"_s.arg(m_status);
    case Kind::offline:
        return u"offline"_s;
    case Kind::collaborationOff:
        return u"collaborationOff"_s;
    case Kind::signedOut:
        return u"signedOut"_s;
    case Kind::invalidRequest:
        return u"invalidRequest"_s;
    case Kind::tooLarge:
        return u"tooLarge"_s;
    case Kind::updateRequired:
        return u"updateRequired"_s;
    case Kind::invalidResponse:
        return u"invalidResponse"_s;
    }
    // Reached only if the kind is none of the values handled above; the result is then an empty
    // string.
    return {};
}
