/*
 * Pairs each analytics enum with a compile-time table of its strings, which three templates scan
 * to convert a case to text, text to a case, or the whole table to a set. The schema builds its
 * member sets from these tables, so a string changed here changes what is accepted as well as what
 * is sent. The tables are written by a macro that exists only inside this header.
 */
#pragma once

#include <QSet>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

// The vocabularies of usage-event properties. Each member enum lists its cases in declaration order with
// their analytics strings; analyticsRawValue() and analyticsCase<E>() convert exactly (letter case
// included), and analyticsMembers<E>() is the set the schema accepts.
template<typename E>
struct NativeAnalyticsEnum; // specialised with `static constexpr std::array<std::pair<E, std::string_view>, N> cases`

// Holds only for an enum whose specialisation has a `cases` table. The primary template is
// declared without a body, so an enum without a table is rejected at the call, not deep inside a
// conversion.
template<typename E>
concept NativeAnalyticsMemberEnum = requires { NativeAnalyticsEnum<E>::cases; };

// Scans the table from the front and returns the first match, so wrongKey gives "wrong_key". A
// case without a row gives a null QString, which no member set built from the tables here
// contains.
template<NativeAnalyticsMemberEnum E> QString analyticsRawValue(E value)
{
    for (const auto& [member, raw] : NativeAnalyticsEnum<E>::cases) {
        // The length is passed along because a string_view does not promise a terminating zero.
        if (member == value)
            return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    }
    return {};
}

// The reverse lookup compares in place without building a QString for each row. "update_required"
// gives updateRequired, while the C++ spelling "updateRequired" matches no row and gives nullopt.
template<NativeAnalyticsMemberEnum E> std::optional<E> analyticsCase(QStringView raw)
{
    for (const auto& [member, text] : NativeAnalyticsEnum<E>::cases) {
        if (raw == QLatin1StringView(text.data(), qsizetype(text.size())))
            return member;
    }
    return std::nullopt;
}

// Builds a new set on every call, so callers that need it often should keep the result, as the
// schema does in its static table.
template<NativeAnalyticsMemberEnum E> QSet<QString> analyticsMembers()
{
    QSet<QString> members;
    for (const auto& [member, raw] : NativeAnalyticsEnum<E>::cases)
        members.insert(QString::fromLatin1(raw.data(), qsizetype(raw.size())));
    return members;
}

// The rows are variadic because the preprocessor splits them at the commas inside their braces,
// and __VA_ARGS__ joins them again. N must equal the number of rows: too small does not compile,
// but too large fills the rest with value-initialised pairs, whose empty string would then join
// the accepted set.
#define QW_ANALYTICS_ENUM(Enum, N, ...)                                                                                \
    template<> struct NativeAnalyticsEnum<Enum> {                                                                      \
        static constexpr std::array<std::pair<Enum, std::string_view>, N> cases{{__VA_ARGS__}};                        \
    }

// A new case needs its own row in the table below and a higher N. The compiler does not notice a
// missing row; the case would just convert to a null string.
enum class NativeAnalyticsFailure {
    canceled,
    configuration,
    conflict,
    expired,
    limit,
    mismatch,
    network,
    server,
    storage,
    timeout,
    typo,
    unknown,
    unsupported,
    updateRequired,
    validation,
    wrongKey,
};
// Most strings repeat the case name, but names of two words turn into snake case, as in
// update_required and wrong_key.
QW_ANALYTICS_ENUM(NativeAnalyticsFailure, 16, {NativeAnalyticsFailure::canceled, "canceled"},
                  {NativeAnalyticsFailure::configuration, "configuration"},
                  {NativeAnalyticsFailure::conflict, "conflict"}, {NativeAnalyticsFailure::expired, "expired"},
                  {NativeAnalyticsFailure::limit, "limit"}, {NativeAnalyticsFailure::mismatch, "mismatch"},
                  {NativeAnalyticsFailure::network, "network"}, {NativeAnalyticsFailure::server, "server"},
                  {NativeAnalyticsFailure::storage, "storage"}, {NativeAnalyticsFailure::timeout, "timeout"},
                  {NativeAnalyticsFailure::typo, "typo"}, {NativeAnalyticsFailure::unknown, "unknown"},
                  {NativeAnalyticsFailure::unsupported, "unsupported"},
                  {NativeAnalyticsFailure::updateRequired, "update_required"},
                  {NativeAnalyticsFailure::validation, "validation"}, {NativeAnalyticsFailure::wrongKey, "wrong_key"});

enum class NativeAnalyticsExportFormat {
    fdx,
    fountain,
    pdf
};
QW_ANALYTICS_ENUM(NativeAnalyticsExportFormat, 3, {NativeAnalyticsExportFormat::fdx, "fdx"},
                  {NativeAnalyticsExportFormat::fountain, "fountain"}, {NativeAnalyticsExportFormat::pdf, "pdf"});

// Sent as "member_role", a separate property from the "role" that carries
// NativeAnalyticsPairingRole.
enum class NativeAnalyticsMemberRole {
    editor,
    owner,
    root
};
QW_ANALYTICS_ENUM(NativeAnalyticsMemberRole, 3, {NativeAnalyticsMemberRole::editor, "editor"},
                  {NativeAnalyticsMemberRole::owner, "owner"}, {NativeAnalyticsMemberRole::root, "root"});

// Shares the "outcome" property with the migration and sync outcomes below. The schema accepts the
// union of the three sets for that key, so it is the parameter type of the event function that
// keeps a pairing from reporting "merged".
enum class NativeAnalyticsPairingOutcome {
    canceled,
    declined,
    expired,
    failed,
    keyed,
    mismatch
};
QW_ANALYTICS_ENUM(NativeAnalyticsPairingOutcome, 6, {NativeAnalyticsPairingOutcome::canceled, "canceled"},
                  {NativeAnalyticsPairingOutcome::declined, "declined"},
                  {NativeAnalyticsPairingOutcome::expired, "expired"},
                  {NativeAnalyticsPairingOutcome::failed, "failed"}, {NativeAnalyticsPairingOutcome::keyed, "keyed"},
                  {NativeAnalyticsPairingOutcome::mismatch, "mismatch"});

enum class NativeAnalyticsMigrationOutcome {
    finalized,
    pending
};
QW_ANALYTICS_ENUM(NativeAnalyticsMigrationOutcome, 2, {NativeAnalyticsMigrationOutcome::finalized, "finalized"},
                  {NativeAnalyticsMigrationOutcome::pending, "pending"});

enum class NativeAnalyticsSyncOutcome {
    merged,
    keptBoth
};
QW_ANALYTICS_ENUM(NativeAnalyticsSyncOutcome, 2, {NativeAnalyticsSyncOutcome::merged, "merged"},
                  {NativeAnalyticsSyncOutcome::keptBoth, "kept_both"});

// All three strings also occur in NativeAnalyticsUnlockMethod, but they travel under
// "recovery_method" there and "unlock_method" here is not interchangeable with it: each key has
// its own set.
enum class NativeAnalyticsRecoveryMethod {
    iCloudKeychain,
    passkey,
    recoveryKey
};
QW_ANALYTICS_ENUM(NativeAnalyticsRecoveryMethod, 3, {NativeAnalyticsRecoveryMethod::iCloudKeychain, "icloud_keychain"},
                  {NativeAnalyticsRecoveryMethod::passkey, "passkey"},
                  {NativeAnalyticsRecoveryMethod::recoveryKey, "recovery_key"});

enum class NativeAnalyticsRefusalReason {
    needsUpdate,
    notAMember,
    scriptInTrash,
    tooLarge
};
QW_ANALYTICS_ENUM(NativeAnalyticsRefusalReason, 4, {NativeAnalyticsRefusalReason::needsUpdate, "needs_update"},
                  {NativeAnalyticsRefusalReason::notAMember, "not_a_member"},
                  {NativeAnalyticsRefusalReason::scriptInTrash, "script_in_trash"},
                  {NativeAnalyticsRefusalReason::tooLarge, "too_large"});

// Travels as "result" of update_completed, with upToDate written as "up_to_date".
enum class NativeAnalyticsUpdateResult {
    available,
    downloaded,
    failed,
    upToDate
};
QW_ANALYTICS_ENUM(NativeAnalyticsUpdateResult, 4, {NativeAnalyticsUpdateResult::available, "available"},
                  {NativeAnalyticsUpdateResult::downloaded, "downloaded"},
                  {NativeAnalyticsUpdateResult::failed, "failed"},
                  {NativeAnalyticsUpdateResult::upToDate, "up_to_date"});

enum class NativeAnalyticsPairingRole {
    approver,
    requester
};
QW_ANALYTICS_ENUM(NativeAnalyticsPairingRole, 2, {NativeAnalyticsPairingRole::approver, "approver"},
                  {NativeAnalyticsPairingRole::requester, "requester"});

// The underscore in new_ is there because `new` is a C++ keyword; the string sent is plain "new".
// The schema accepts one more source, "app_menu", which has no case here.
enum class NativeAnalyticsEditorSource {
    cloud,
    local,
    new_
};
QW_ANALYTICS_ENUM(NativeAnalyticsEditorSource, 3, {NativeAnalyticsEditorSource::cloud, "cloud"},
                  {NativeAnalyticsEditorSource::local, "local"}, {NativeAnalyticsEditorSource::new_, "new"});

// Wider than the recovery methods: deviceKeychain and pairing can unlock but are not in the set
// for "recovery_method".
enum class NativeAnalyticsUnlockMethod {
    iCloudKeychain,
    deviceKeychain,
    pairing,
    passkey,
    recoveryKey
};
QW_ANALYTICS_ENUM(NativeAnalyticsUnlockMethod, 5, {NativeAnalyticsUnlockMethod::iCloudKeychain, "icloud_keychain"},
                  {NativeAnalyticsUnlockMethod::deviceKeychain, "device_keychain"},
                  {NativeAnalyticsUnlockMethod::pairing, "pairing"}, {NativeAnalyticsUnlockMethod::passkey, "passkey"},
                  {NativeAnalyticsUnlockMethod::recoveryKey, "recovery_key"});

enum class NativeAnalyticsVoices {
    onDevice,
    studio
};
QW_ANALYTICS_ENUM(NativeAnalyticsVoices, 2, {NativeAnalyticsVoices::onDevice, "on_device"},
                  {NativeAnalyticsVoices::studio, "studio"});

enum class NativeAnalyticsSharedAccess {
    edit,
    read
};
QW_ANALYTICS_ENUM(NativeAnalyticsSharedAccess, 2, {NativeAnalyticsSharedAccess::edit, "edit"},
                  {NativeAnalyticsSharedAccess::read, "read"});

#undef QW_ANALYTICS_ENUM
