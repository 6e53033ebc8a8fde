/*
 * Gathers facts about the app, its encryption, its sync and its recent errors into a report and
 * renders that as JSON text. current() reads the live objects into a Sources value, report() turns
 * it into a bounded Report, and object(), body() and text() carry the Report through to JSON,
 * bytes and a string. Because report() works only from its arguments, time included, the same
 * sources and the same moment give the same report. Values that are out of range or unknown are
 * clamped, left unset or dropped, and unset ones appear in the JSON as null.
 */
#include "settings/diagnostics/NativeDiagnostics.h"

#include "cloud/library/CloudDocumentLibrary.h"
#include "platform/JsonWriter.h"
#include "reporting/support/NativeSupportCode.h"
#include "service/encryption/NativeEncryptionController.h"
#include "reporting/analytics/NativeAnalyticsSchema.h"
#include "settings/diagnostics/NativeNetworkStatus.h"

#include <QRegularExpression>
#include <QSysInfo>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 million = 1'000'000;
// In seconds: 30 * 86,400.
constexpr qint64 thirtyDays = 2'592'000;
constexpr int maximumErrors = 20;

// Rounds down and not towards zero: 1,999 ms gives 1, and -500 ms gives -1 where integer division
// would give 0. The result is negative when `to` lies before `from`, so the callers raise it to 0.
qint64 floorSeconds(const QDateTime& from, const QDateTime& to)
{
    return qint64(std::floor(double(from.msecsTo(to)) / 1000.0));
}

// The three overloads write an unset value as JSON null, so the key stays in the object.
JSONValue optional(const std::optional<QString>& value)
{
    return value ? JSONValue(*value) : JSONValue(nullptr);
}

JSONValue optional(const std::optional<qint64>& value)
{
    return value ? JSONValue(*value) : JSONValue(nullptr);
}

JSONValue optional(const std::optional<bool>& value)
{
    return value ? JSONValue(*value) : JSONValue(nullptr);
}

// This is the architecture the Qt build targets, which can differ from the machine it runs on.
// Names other than these two are reported as unset.
std::optional<QString> builtArchitecture()
{
    const QString arch = QSysInfo::buildCpuArchitecture();
    if (arch == u"x86_64"_s)
        return arch;
    if (arch == u"arm64"_s)
        return arch;
    return std::nullopt;
}

} // namespace

NativeDiagnostics::Report NativeDiagnostics::report(const Sources& sources, const QDateTime& now)
{
    Report report;
    const NativeAppInfo& info = sources.appInfo;
    // A missing version and one the schema refuses both become 0.0.0, so the field is filled
    // either way.
    report.client.version =
        info.version && NativeAnalyticsSchema::isVersion(*info.version) ? *info.version : u"0.0.0"_s;
    // A build number outside 0 to 1,000,000 is left unset, not clamped, since a clamped one would
    // name a different build.
    if (info.build && *info.build >= 0 && *info.build <= million)
        report.client.build = *info.build;
    report.client.environment = info.reportedEnvironment();
    if (sources.os)
        report.client.osVersion = osVersionString(sources.os->major, sources.os->minor, sources.os->patch);
    report.client.architecture = sources.architecture;

    if (sources.encryption.state) {
        switch (*sources.encryption.state) {
        case EncryptionFacts::State::none:
            report.encryption.state = u"none"_s;
            break;
        case EncryptionFacts::State::migrating:
            report.encryption.state = u"migrating"_s;
            break;
        case EncryptionFacts::State::encrypted:
            report.encryption.state = u"encrypted"_s;
            break;
        }
    } else {
        // No state means the account's encryption is not known, which is kept apart from "none", a
        // known absence of encryption.
        report.encryption.state = u"unknown"_s;
    }
    report.encryption.unlocked = sources.encryption.unlocked;
    for (const NativeAnalyticsRecoveryMethod method : sources.encryption.methods) {
        const QString name = analyticsRawValue(method);
        // A method listed twice is reported once, at its first position.
        if (!report.encryption.recoveryMethods.contains(name))
            report.encryption.recoveryMethods.append(name);
    }

    report.sync.online = sources.online;
    report.sync.pendingSaves = std::clamp<qint64>(sources.queueDepth, 0, million);
    // Counts the whole log, before the age filter and the limit of twenty below, so it can be
    // larger than the number of recent errors listed.
    report.sync.failedAttempts = std::min<qint64>(sources.entries.size(), million);
    // Without a library these fields keep their defaults. With one that has not loaded yet, only
    // the age stays unset.
    if (sources.hasLibrary) {
        report.sync.lockedDocuments = std::clamp<qint64>(sources.unreadableCount, 0, million);
        if (sources.lastLoadedAt)
            report.sync.lastSuccessAgeSeconds = std::max<qint64>(0, floorSeconds(*sources.lastLoadedAt, now));
    }

    // A copy, because the sources are const and the sort reorders the list.
    QList<NativeSupportLog::Entry> entries = sources.entries;
    // Newest first, with entries of the same time left in log order. The cut to twenty further
    // down depends on this order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const NativeSupportLog::Entry& a, const NativeSupportLog::Entry& b) { return a.at > b.at; });
    for (const NativeSupportLog::Entry& entry : entries) {
        // An entry stamped later than now, as after a clock change, counts as 0 seconds old.
        const qint64 age = std::max<qint64>(0, floorSeconds(entry.at, now));
        // An entry exactly 2,592,000 seconds old is still kept; one second more leaves it out.
        if (age > thirtyDays)
            continue;
        RecentError error;
        error.supportCode = NativeSupportCode::validated(entry.supportCode);
        error.errorName = NativeSupportLog::safeName(entry.errorName);
        // A status outside 100 to 599 is dropped, but the error itself stays in the report.
        if (entry.status && *entry.status >= 100 && *entry.status <= 599)
            error.status = entry.status;
        error.ageSeconds = age;
        report.recentErrors.append(error);
    }
    // Done after the age filter, so old entries take up none of the twenty places, and the ones
    // cut are the oldest.
    if (report.recentErrors.size() > maximumErrors)
        report.recentErrors.resize(maximumErrors);
    return report;
}

NativeDiagnostics::Report NativeDiagnostics::current(const NativeEncryptionController& encryption,
                                                     const CloudDocumentLibrary* library,
                                                     const NativeSupportLog& supportLog,
                                                     const NativeNetworkStatus& network, qint64 queueDepth,
                                                     const QDateTime& now)
{
    Sources sources;
    sources.appInfo = NativeAppInfo::main();
    sources.os = runningOsVersion();
    sources.architecture = builtArchitecture();
    sources.encryption = encryptionFacts(encryption);
    sources.online = network.online();
    // The library may be null, and hasLibrary carries that on, so report() can tell a missing
    // library from one with nothing unreadable.
    if (library) {
        sources.hasLibrary = true;
        sources.unreadableCount = library->unreadableCount();
        sources.lastLoadedAt = library->lastLoadedAt();
    }
    sources.entries = supportLog.entries();
    sources.queueDepth = queueDepth;
    return report(sources, now);
}

NativeDiagnostics::EncryptionFacts NativeDiagnostics::encryptionFacts(const NativeEncryptionController& controller)
{
    using Kind = NativeEncryptionController::Status::Kind;
    EncryptionFacts facts;
    // The account record decides when there is one. Without it, only the notOffered status gives a
    // definite state; otherwise the state stays unset and is reported as "unknown".
    if (const auto& account = controller.account()) {
        switch (account->state) {
        case NativeEncryptionAccount::State::none:
            facts.state = EncryptionFacts::State::none;
            break;
        case NativeEncryptionAccount::State::migrating:
            facts.state = EncryptionFacts::State::migrating;
            break;
        case NativeEncryptionAccount::State::encrypted:
            facts.state = EncryptionFacts::State::encrypted;
            break;
        }
    } else if (controller.status().is(Kind::notOffered)) {
        facts.state = EncryptionFacts::State::none;
    }
    // Three outcomes: true, false, or unset for a status that is neither unlocked nor locked.
    if (controller.status().is(Kind::unlocked))
        facts.unlocked = true;
    else if (controller.status().is(Kind::locked))
        facts.unlocked = false;
    for (const QString& name : controller.recoveryMethodsForDiagnostics()) {
        // Names that match no known recovery method are left out, so free text from the controller
        // does not reach the report.
        if (const auto method = analyticsCase<NativeAnalyticsRecoveryMethod>(name))
            facts.methods.append(*method);
    }
    return facts;
}

// One part outside 0 to 999 voids the whole version. A patch of 0 is left off: 6, 1, 0 gives
// "6.1", while 6, 1, 12 gives "6.1.12".
std::optional<QString> NativeDiagnostics::osVersionString(int major, int minor, int patch)
{
    for (const int part : {major, minor, patch}) {
        if (part < 0 || part > 999)
            return std::nullopt;
    }
    if (patch == 0)
        return u"%1.%2"_s.arg(major).arg(minor);
    return u"%1.%2.%3"_s.arg(major).arg(minor).arg(patch);
}

std::optional<NativeDiagnostics::OsVersion> NativeDiagnostics::runningOsVersion()
{
    // "6.1.0-18-amd64": the leading three numbers.
    static const QRegularExpression leading(u"^(\\d+)\\.(\\d+)(?:\\.(\\d+))?"_s);
    // This is the version of the kernel, not of the distribution or desktop. A text that does not
    // begin with two numbers joined by a dot gives nothing.
    const QRegularExpressionMatch match = leading.match(QSysInfo::kernelVersion());
    if (!match.hasMatch())
        return std::nullopt;
    // When the third number is missing its capture is empty and toInt() gives 0, so "6.1-rc2"
    // becomes 6, 1, 0 and is later written as "6.1".
    return OsVersion{match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()};
}

// Every key is written whatever the report holds, so a reader can count on a fixed shape and need
// only check for null.
JSONObject NativeDiagnostics::object(const Report& report)
{
    JSONArray methods;
    for (const QString& method : report.encryption.recoveryMethods)
        methods.append(method);
    JSONArray errors;
    for (const RecentError& error : report.recentErrors) {
        errors.append(JSONObject{
            {u"supportCode"_s, optional(error.supportCode)},
            {u"errorName"_s, error.errorName},
            {u"status"_s, error.status ? JSONValue(*error.status) : JSONValue(nullptr)},
            {u"ageSeconds"_s, error.ageSeconds},
        });
    }
    const Client& c = report.client;
    const Sync& s = report.sync;
    return JSONObject{
        {u"schema"_s, report.schema},
        {u"client"_s,
         JSONObject{{u"surface"_s, c.surface},
                    {u"version"_s, c.version},
                    {u"build"_s, optional(c.build)},
                    {u"environment"_s, Vocabulary::text(c.environment)},
                    {u"os"_s, c.os},
                    {u"osVersion"_s, optional(c.osVersion)},
                    {u"browser"_s, optional(c.browser)},
                    {u"architecture"_s, optional(c.architecture)}}},
        {u"encryption"_s,
         JSONObject{{u"state"_s, report.encryption.state},
                    {u"unlocked"_s, optional(report.encryption.unlocked)},
                    {u"recoveryMethods"_s, methods}}},
        {u"sync"_s,
         JSONObject{{u"online"_s, optional(s.online)},
                    {u"pendingSaves"_s, s.pendingSaves},
                    {u"pendingDeletes"_s, s.pendingDeletes},
                    {u"conflicts"_s, s.conflicts},
                    {u"failedAttempts"_s, s.failedAttempts},
                    {u"lockedDocuments"_s, s.lockedDocuments},
                    {u"lastSuccessAgeSeconds"_s, optional(s.lastSuccessAgeSeconds)}}},
        {u"recentErrors"_s, errors},
    };
}

QByteArray NativeDiagnostics::body(const Report& report)
{
    const JsonFormat format{JsonFormat::Layout::Pretty, true, false};
    // If the writer fails, the result is an empty JSON object, so callers still get parsable JSON.
    return JsonWriter::write(JSONValue(object(report)), format).value_or(QByteArray("{}"));
}

// Decodes the same bytes body() returns, so the text form and the byte form of a report cannot
// differ.
QString NativeDiagnostics::text(const Report& report)
{
    return QString::fromUtf8(body(report));
}
