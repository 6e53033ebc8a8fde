/*
 * Decides whether an event may be sent, from three static tables: the own properties of each
 * event, the properties common to all, and the kind of value each property takes. allows() checks
 * the keys first and the values after, and refuses whatever it does not find in the tables. A new
 * event therefore needs a row in events(), and each new key a row in properties() too.
 */
#include "reporting/analytics/NativeAnalyticsSchema.h"

#include "reporting/analytics/NativeAnalyticsEnum.h"

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace {

QSet<QString> schemaNames(std::initializer_list<const char*> list)
{
    QSet<QString> set;
    for (const char* name : list)
        set.insert(QString::fromLatin1(name));
    return set;
}

NativeAnalyticsSchema::Kind member(QSet<QString> members)
{
    return {NativeAnalyticsSchema::Kind::Case::member, std::move(members)};
}

// The member set stays empty because matches() reads it only for the member case.
NativeAnalyticsSchema::Kind plain(NativeAnalyticsSchema::Kind::Case kind)
{
    return {kind, {}};
}

// NativeAnalyticsCapture::checked() repeats this limit for client_build, so the two have to change
// together.
constexpr qint64 maximumCount = 1'000'000;
// In milliseconds this is one day: 24 x 60 x 60 x 1000 = 86,400,000.
constexpr qint64 maximumDuration = 86'400'000;

} // namespace

// A row names the exact set of own keys, not a choice of optional ones; `{}` means the event takes
// none. The table is built on the first call and lives on, so the returned reference and iterators
// into it stay valid.
const QHash<QString, QSet<QString>>& NativeAnalyticsSchema::events()
{
    static const QHash<QString, QSet<QString>> table{
        {u"analysis_completed"_s, schemaNames({"duration_ms"})},
        {u"analysis_expired"_s, {}},
        {u"analysis_failed"_s, schemaNames({"failure"})},
        {u"analysis_started"_s, {}},
        {u"app_opened"_s, {}},
        {u"auth_completed"_s, schemaNames({"method"})},
        {u"auth_failed"_s, schemaNames({"failure", "method"})},
        {u"auth_started"_s, schemaNames({"method"})},
        {u"editor_opened"_s, schemaNames({"source"})},
        {u"encryption_older_scripts_completed"_s, schemaNames({"documents", "duration_ms", "outcome"})},
        {u"encryption_older_scripts_copied"_s, schemaNames({"documents"})},
        {u"encryption_older_scripts_failed"_s, schemaNames({"done", "failure", "total"})},
        {u"encryption_older_scripts_started"_s, schemaNames({"documents", "folders"})},
        {u"encryption_setup_completed"_s, schemaNames({"duration_ms", "recovery_method"})},
        {u"encryption_setup_failed"_s, schemaNames({"failure", "recovery_method"})},
        {u"encryption_setup_started"_s, {}},
        {u"encryption_unlock_completed"_s, schemaNames({"duration_ms", "unlock_method"})},
        {u"encryption_unlock_failed"_s, schemaNames({"failure", "unlock_method"})},
        {u"export_completed"_s, schemaNames({"format"})},
        {u"listen_expired"_s, schemaNames({"voices"})},
        {u"listen_failed"_s, schemaNames({"failure", "voices"})},
        {u"listen_started"_s, schemaNames({"voices"})},
        {u"pairing_finished"_s, schemaNames({"duration_ms", "outcome", "role"})},
        {u"share_first_completed"_s, {}},
        {u"share_invited"_s, schemaNames({"count"})},
        {u"shared_collision_shown"_s, schemaNames({"count"})},
        {u"shared_script_opened"_s, schemaNames({"access", "member_role"})},
        {u"shared_sync_refused"_s, schemaNames({"refusal_reason"})},
        {u"shared_wraps_sealed"_s, schemaNames({"count"})},
        {u"sync_conflict"_s, schemaNames({"outcome"})},
        {u"sync_offline_queue_depth"_s, schemaNames({"total"})},
        {u"sync_succeeded"_s, schemaNames({"duration_ms"})},
        {u"update_check_started"_s, schemaNames({"source"})},
        {u"update_completed"_s, schemaNames({"result"})},
    };
    return table;
}

// These keys may accompany any event and are not counted among its own. Only "surface" is
// compulsory; the others may be absent.
const QSet<QString>& NativeAnalyticsSchema::commonProperties()
{
    static const QSet<QString> set = schemaNames({"app_environment", "client_build", "client_version", "surface"});
    return set;
}

// A key has one kind whatever the event, so events that share a key share its accepted values.
// "outcome" and "source" therefore hold unions: "app_menu" passes for editor_opened as well as for
// update_check_started.
const QHash<QString, NativeAnalyticsSchema::Kind>& NativeAnalyticsSchema::properties()
{
    using C = Kind::Case;
    static const QHash<QString, Kind> table{
        {u"access"_s, member(analyticsMembers<NativeAnalyticsSharedAccess>())},
        {u"app_environment"_s, member(schemaNames({"development", "production"}))},
        {u"client_build"_s, plain(C::count)},
        {u"client_version"_s, plain(C::version)},
        {u"count"_s, plain(C::count)},
        {u"documents"_s, plain(C::count)},
        {u"done"_s, plain(C::count)},
        {u"duration_ms"_s, plain(C::duration)},
        {u"failure"_s, member(analyticsMembers<NativeAnalyticsFailure>())},
        {u"folders"_s, plain(C::count)},
        {u"format"_s, member(analyticsMembers<NativeAnalyticsExportFormat>())},
        {u"member_role"_s, member(analyticsMembers<NativeAnalyticsMemberRole>())},
        {u"method"_s, member(schemaNames({"browser_device"}))},
        {u"outcome"_s,
         member(analyticsMembers<NativeAnalyticsPairingOutcome>() + analyticsMembers<NativeAnalyticsMigrationOutcome>()
                + analyticsMembers<NativeAnalyticsSyncOutcome>())},
        {u"recovery_method"_s, member(analyticsMembers<NativeAnalyticsRecoveryMethod>())},
        {u"refusal_reason"_s, member(analyticsMembers<NativeAnalyticsRefusalReason>())},
        {u"result"_s, member(analyticsMembers<NativeAnalyticsUpdateResult>())},
        {u"role"_s, member(analyticsMembers<NativeAnalyticsPairingRole>())},
        {u"source"_s, member(analyticsMembers<NativeAnalyticsEditorSource>() + schemaNames({"app_menu"}))},
        // The analytics service's schema accepts only this surface name.
        {u"surface"_s, member(schemaNames({"macos_native"}))},
        {u"total"_s, plain(C::count)},
        {u"unlock_method"_s, member(analyticsMembers<NativeAnalyticsUnlockMethod>())},
        {u"voices"_s, member(analyticsMembers<NativeAnalyticsVoices>())},
    };
    return table;
}

// Accepts three dot-separated parts of one to three digits. "1.20.3" passes; "1.2" has two parts,
// "1..3" has an empty one, and "1.2.1000" has a part of four digits. Leading zeros are allowed.
bool NativeAnalyticsSchema::isVersion(const QString& text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 3)
        return false;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (const QChar c : part) {
            // The explicit range admits ASCII digits only, whereas QChar::isDigit() would also
            // take digits of other scripts.
            if (c.unicode() < u'0' || c.unicode() > u'9')
                return false;
        }
    }
    return true;
}

namespace {

// The value's own kind must agree before its content is looked at, so a count of 5 under
// "duration_ms" fails although 5 is within range. Both limits are inclusive.
bool matches(const NativeAnalyticsValue& value, const NativeAnalyticsSchema::Kind& kind)
{
    using C = NativeAnalyticsSchema::Kind::Case;
    using V = NativeAnalyticsValue::Kind;
    switch (kind.kind) {
    case C::member:
        return value.kind == V::member && kind.members.contains(value.text);
    case C::count:
        return value.kind == V::count && value.number >= 0 && value.number <= maximumCount;
    case C::duration:
        return value.kind == V::duration && value.number >= 0 && value.number <= maximumDuration;
    case C::version:
        return value.kind == V::version && NativeAnalyticsSchema::isVersion(value.text);
    }
    // Reached only if the kind holds a value outside the enumerators; the switch has no default,
    // which lets the compiler warn when a new case is not handled.
    return false;
}

} // namespace

// The first pass compares the keys with the event's row, the second checks the values, the common
// ones included.
bool NativeAnalyticsSchema::allows(const QString& event, const NativeAnalyticsProperties& given)
{
    const auto own = events().constFind(event);
    if (own == events().cend())
        return false;
    qsizetype ownCount = 0;
    for (auto it = given.cbegin(); it != given.cend(); ++it) {
        if (commonProperties().contains(it.key()))
            continue;
        if (!own->contains(it.key()))
            return false;
        ++ownCount;
    }
    // Each counted key is known to be in the row, so equal sizes mean that none is missing. For
    // pairing_finished with only "role" and "outcome" the count is 2 against 3, and the event is
    // refused.
    if (ownCount != own->size())
        return false;
    if (!given.contains(u"surface"_s))
        return false;
    for (auto it = given.cbegin(); it != given.cend(); ++it) {
        const auto kind = properties().constFind(it.key());
        // A key listed for an event but absent from properties() is refused here, so forgetting
        // its kind blocks that event altogether.
        if (kind == properties().cend() || !matches(it.value(), *kind))
            return false;
    }
    return true;
}
