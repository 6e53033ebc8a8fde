/*
 * Reduces an event or a single breadcrumb to what fixed tables permit. scrub clears the free-form
 * fields outright, rebuilds tags, contexts and breadcrumbs from empty containers, and rewrites
 * exceptions, threads, stack traces and debug images in place. A breadcrumb goes through the same
 * function whether it comes alone or inside an event. The tables and patterns are function-local
 * statics, built on first use and only read afterwards. Where a pattern gives no answer, the text
 * is dropped or replaced by the marker.
 */
#include "reporting/crash/NativeCrashScrubbing.h"

#include "platform/IcuRegex.h"
#include "reporting/support/NativeSupportCode.h"

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace {

QSet<QString> crashFieldNames(std::initializer_list<const char*> list)
{
    QSet<QString> set;
    for (const char* name : list)
        set.insert(QString::fromLatin1(name));
    return set;
}

// Used twice, for the hang_operation tag and for the operation field of a stall breadcrumb, so a
// name added here is let through in both.
const QSet<QString>& operations()
{
    static const QSet<QString> set = crashFieldNames(
        {"none", "launch", "keychain", "encryption", "cloud_library", "cloud_sync", "cloud_apply", "document_open",
         "document_save", "document_window", "editing", "recovery_copy", "earlier_versions", "writing_stats",
         "listen_voices", "listen_plan", "analysis", "local_library", "printing"});
    return set;
}

// Maps a mechanism type to the one shape its exception text may have. The patterns are anchored at
// both ends: under AppHang, "App hanging for at least 2000 ms." is kept, while the same sentence
// with more words after it is replaced by the marker.
const QHash<QString, IcuRegex>& exceptionPatterns()
{
    static const QHash<QString, IcuRegex> table = [] {
        const std::pair<const char*, QString> patterns[] = {
            {"AppHang", uR"(^App hanging (for at least [0-9]+ ms|between [0-9.]+ and [0-9.]+ seconds)\.$)"_s},
            {"mx_hang_diagnostic", uR"(^MXHangDiagnostic hangDuration:[0-9][0-9.,]* ?[A-Za-z]+$)"_s},
            {"mx_cpu_exception",
             uR"(^MXCPUException totalCPUTime:[0-9][0-9.,]* ?[A-Za-z]+ totalSampledTime:[0-9][0-9.,]* ?[A-Za-z]+$)"_s},
            {"mx_disk_write_exception", uR"(^MXDiskWriteException totalWritesCaused:[0-9][0-9.,]* ?[A-Za-z]+$)"_s},
            {"MXCrashDiagnostic", uR"(^MachException Type:-?[0-9]+ Code:-?[0-9]+ Signal:-?[0-9]+$)"_s},
        };
        QHash<QString, IcuRegex> compiled;
        for (const auto& [type, pattern] : patterns) {
            // A pattern that does not compile is left out, so its values are always scrubbed.
            if (auto regex = IcuRegex::compile(pattern))
                compiled.insert(QString::fromLatin1(type), *regex);
        }
        return compiled;
    }();
    return table;
}

// Accepts "main" or a listed prefix followed by a dot and 1 to 80 letters, digits, dots,
// underscores or hyphens. The prefix "app.qwcrash" spells out clientName, so the two must be
// changed together.
const IcuRegex& threadNamePattern()
{
    static const IcuRegex regex = IcuRegex::builtIn(
        uR"(^(main|(com\.apple|com\.quirewellapp|com\.veldmor|app\.qwcrash)\.[A-Za-z0-9._-]{1,80})$)"_s);
    return regex;
}

const IcuRegex& homeFolderPattern()
{
    static const IcuRegex regex = IcuRegex::builtIn(uR"(/(Users|home)/[^/]+/|/root/)"_s);
    return regex;
}

// A match that gives no result counts as no match, so the callers scrub the text instead of
// keeping it.
bool isMatch(const IcuRegex& regex, const QString& text)
{
    const auto found = regex.hasMatch(text);
    return found && *found;
}

const QSet<QString>& sourceExtensions()
{
    static const QSet<QString> set = crashFieldNames({"swift", "m", "mm", "c", "cc", "cpp", "h", "hpp", "s"});
    return set;
}

const QSet<QString>& binaryExtensions()
{
    static const QSet<QString> set = crashFieldNames({"", "dylib", "so", "bundle", "framework", "app", "appex", "xpc"});
    return set;
}

// Looks at the last path component alone, so a dot in a folder name is not taken for an ending.
// Without a slash, lastIndexOf gives -1 and the whole text is used. "/src/Main.CPP" gives "cpp".
QString extensionOf(const QString& path)
{
    const QString last = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = last.lastIndexOf(u'.');
    return dot < 0 ? QString() : last.mid(dot + 1).toLower();
}

// Lists, maps, byte arrays and invalid values are refused, so nested data cannot ride along under
// a permitted field name.
bool isPlainValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isNumber(const QVariant& value)
{
    return isPlainValue(value) && value.typeId() != QMetaType::QString && value.typeId() != QMetaType::Bool;
}

// Keeps a path that strippedPath leaves unchanged, such as one in a system folder, and a path
// inside an app bundle. Otherwise the bare file name must have a binary's ending:
// "/opt/x/libfoo.so" becomes "libfoo.so", but "/opt/x/notes.txt" becomes the marker, because a
// mapped file can be a document whose name is private.
QString binaryPath(const QString& path)
{
    const QString stripped = NativeCrashScrubbing::strippedPath(path);
    if (stripped == path || stripped.contains(u".app"_s))
        return stripped;
    if (binaryExtensions().contains(extensionOf(stripped)))
        return stripped;
    return QString::fromLatin1(NativeCrashScrubbing::marker);
}

// Clears the variables and source lines of the frames but leaves their addresses alone, so the
// trace can still be matched with the debug images.
void scrubStackTrace(std::optional<NativeCrashStackTrace>& trace)
{
    if (!trace)
        return;
    for (NativeCrashFrame& frame : trace->frames) {
        frame.vars.clear();
        frame.contextLine.reset();
        frame.preContext.clear();
        frame.postContext.clear();
        if (frame.filename) {
            if (sourceExtensions().contains(extensionOf(*frame.filename)))
                frame.filename = NativeCrashScrubbing::strippedPath(*frame.filename);
            else
                frame.filename.reset();
        }
        if (frame.package)
            frame.package = binaryPath(*frame.package);
        if (frame.module)
            frame.module = NativeCrashScrubbing::shortenedHomeFolders(*frame.module);
    }
}

using DataTest = bool (*)(const QVariant&);

// Maps category to data key to a test of the value. A category without an entry loses its data
// altogether, and a key without a test is dropped.
const QHash<QString, QHash<QString, DataTest>>& allowedBreadcrumbData()
{
    static const QHash<QString, QHash<QString, DataTest>> table{
        {u"app.lifecycle"_s,
         {{u"state"_s,
           [](const QVariant& v) {
               return v.typeId() == QMetaType::QString
                   && crashFieldNames({"active", "inactive", "foreground", "background"}).contains(v.toString());
           }}}},
        {u"app.stall"_s,
         {{u"phase"_s,
           [](const QVariant& v) {
               return v.typeId() == QMetaType::QString
                   && Vocabulary::value<NativeStallPhase>(v.toString()) != NativeStallPhase::Other;
           }},
          {u"operation"_s,
           [](const QVariant& v) { return v.typeId() == QMetaType::QString && operations().contains(v.toString()); }},
          {u"running"_s, [](const QVariant& v) { return v.typeId() == QMetaType::Bool; }},
          {u"ms"_s,
           [](const QVariant& v) {
               // Strings and booleans are refused first, because toLongLong would convert them
               // too. The range then admits 0 to 86,399,999, which in milliseconds is just under a
               // day.
               if (!isNumber(v))
                   return false;
               const qint64 ms = v.toLongLong();
               return ms >= 0 && ms < 86'400'000;
           }}}},
    };
    return table;
}

} // namespace

// The one name here, support_codes, is skipped when scrub copies an event's own tags, so with this
// table no incoming tag is kept as it was.
const QSet<QString>& NativeCrashScrubbing::allowedTags()
{
    static const QSet<QString> set = crashFieldNames({"support_codes"});
    return set;
}

// Both the tag's name and its value must be listed: app_state "hidden" passes, while app_state
// "background" is dropped.
const QHash<QString, QSet<QString>>& NativeCrashScrubbing::allowedHangTags()
{
    static const QHash<QString, QSet<QString>> table{
        {u"hang_operation"_s, operations()},
        {u"hang_operation_state"_s, crashFieldNames({"running", "finished", "none"})},
        {u"app_state"_s, crashFieldNames({"active", "inactive", "hidden"})},
        {u"memory_pressure"_s, crashFieldNames({"normal", "warning", "critical"})},
        {u"since_wake"_s, crashFieldNames({"under_10s", "under_1m", "under_10m", "over_10m", "no_wake"})},
    };
    return table;
}

const QHash<QString, QSet<QString>>& NativeCrashScrubbing::allowedContexts()
{
    static const QHash<QString, QSet<QString>> table{
        {u"os"_s, crashFieldNames({"name", "version", "build", "kernel_version", "type"})},
        {u"device"_s,
         crashFieldNames({"arch", "family", "model", "model_id", "simulator", "memory_size", "free_memory",
                          "usable_memory", "processor_count", "thermal_state", "low_memory", "type"})},
        {u"app"_s, crashFieldNames({"app_version", "app_build", "app_identifier", "type"})},
        {u"runtime"_s, crashFieldNames({"name", "version", "type"})},
    };
    return table;
}

const QSet<QString>& NativeCrashScrubbing::allowedBreadcrumbCategories()
{
    static const QSet<QString> set = [] {
        QSet<QString> s = crashFieldNames(
            {"app.lifecycle", "app.stall", "device.event", "network.connectivity", "started", "ui.lifecycle"});
        // Derived from clientName, which makes it "qwcrash.event", so this entry follows a change
        // of the name.
        s.insert(QString::fromLatin1(clientName) + u".event"_s);
        return s;
    }();
    return set;
}

bool NativeCrashScrubbing::isAppHang(const NativeCrashEvent& event)
{
    for (const NativeCrashException& exception : event.exceptions) {
        if (exception.mechanism && exception.mechanism->type == u"AppHang"_s)
            return true;
    }
    return false;
}

// Tries three cases in order: a system path is returned whole, a path through an app bundle starts
// at its first ".app" component, and the rest is cut to the last component.
// "/Applications/Demo.app/Contents/MacOS/Demo" becomes "Demo.app/Contents/MacOS/Demo", and
// "/home/user/src/a.cpp" becomes "a.cpp". An empty path, or one made of slashes, gives an empty
// string.
QString NativeCrashScrubbing::strippedPath(const QString& path)
{
    for (const char* prefix : {"/System/", "/usr/", "/Library/Apple/", "/lib/", "/lib64/"}) {
        if (path.startsWith(QLatin1StringView(prefix)))
            return path;
    }
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts[i].endsWith(u".app"_s))
            return parts.mid(i).join(u'/');
    }
    return parts.last();
}

QString NativeCrashScrubbing::shortenedHomeFolders(const QString& text)
{
    // A cheap test that spares most texts the pattern. It must name the same folders as
    // homeFolderPattern, or a folder added only there would not be shortened.
    if (!text.contains(u"/Users/"_s) && !text.contains(u"/home/"_s) && !text.contains(u"/root/"_s))
        return text;
    // If the replacement fails, the whole text is given up for the marker, since it is known to
    // hold one of these folders.
    return homeFolderPattern().replaceAll(text, u"~/"_s).value_or(QString::fromLatin1(marker));
}

bool NativeCrashScrubbing::isAllowedThreadName(const QString& name)
{
    return isMatch(threadNamePattern(), name);
}

std::optional<NativeCrashBreadcrumb> NativeCrashScrubbing::scrubBreadcrumb(NativeCrashBreadcrumb breadcrumb)
{
    if (!allowedBreadcrumbCategories().contains(breadcrumb.category))
        return std::nullopt;
    breadcrumb.message.reset();
    breadcrumb.origin.reset();
    const auto tests = allowedBreadcrumbData().constFind(breadcrumb.category);
    // The category alone is still worth keeping, so a breadcrumb without tests or data is
    // returned, not dropped.
    if (tests == allowedBreadcrumbData().cend() || !breadcrumb.data) {
        breadcrumb.data.reset();
        return breadcrumb;
    }
    QVariantMap kept;
    for (auto it = breadcrumb.data->cbegin(); it != breadcrumb.data->cend(); ++it) {
        const auto test = tests->constFind(it.key());
        if (test != tests->cend() && (*test)(it.value()))
            kept.insert(it.key(), it.value());
    }
    breadcrumb.data = kept.isEmpty() ? std::nullopt : std::optional(kept);
    return breadcrumb;
}

NativeCrashEvent NativeCrashScrubbing::scrub(NativeCrashEvent event, const QList<QString>& supportCodes,
                                             const QMap<QString, QString>& hangTags)
{
    const bool appHang = isAppHang(event);

    event.user.reset();
    event.request.reset();
    event.extra.reset();
    event.message.reset();
    event.error.reset();
    event.serverName.reset();
    event.transaction.reset();
    event.logger.reset();
    event.modules.reset();
    event.fingerprint.reset();

    QStringList codes;
    for (const QString& code : supportCodes) {
        // Invalid codes are skipped and do not count towards the five. With seven codes of which
        // the second is invalid, the first and the third to sixth are sent.
        if (const std::optional<QString> valid = NativeSupportCode::validated(code))
            codes.append(*valid);
        if (codes.size() == 5)
            break;
    }
    QMap<QString, QString> tags;
    if (event.tags) {
        for (auto it = event.tags->cbegin(); it != event.tags->cend(); ++it) {
            // A support_codes tag already on the event is left behind, so the tag can come only
            // from the codes validated above.
            if (allowedTags().contains(it.key()) && it.key() != u"support_codes"_s)
                tags.insert(it.key(), it.value());
        }
    }
    if (!codes.isEmpty())
        tags.insert(u"support_codes"_s, codes.join(u' '));
    // Hang tags describe the state during a hang, so they are ignored for other events even when
    // the caller passes some.
    if (appHang) {
        for (auto it = hangTags.cbegin(); it != hangTags.cend(); ++it) {
            const auto allowed = allowedHangTags().constFind(it.key());
            if (allowed != allowedHangTags().cend() && allowed->contains(it.value()))
                tags.insert(it.key(), it.value());
        }
    }
    event.tags = tags.isEmpty() ? std::nullopt : std::optional(tags);

    if (event.contexts) {
        QMap<QString, QVariantMap> kept;
        for (auto it = event.contexts->cbegin(); it != event.contexts->cend(); ++it) {
            const auto fields = allowedContexts().constFind(it.key());
            if (fields == allowedContexts().cend())
                continue;
            QVariantMap context;
            for (auto field = it->cbegin(); field != it->cend(); ++field) {
                // The type is checked as well as the name, and text that passes still has its home
                // folders shortened, as a permitted field may hold a path.
                if (!fields->contains(field.key()) || !isPlainValue(field.value()))
                    continue;
                context.insert(field.key(),
                               field.value().typeId() == QMetaType::QString
                                   ? QVariant(shortenedHomeFolders(field.value().toString()))
                                   : field.value());
            }
            if (!context.isEmpty())
                kept.insert(it.key(), context);
        }
        event.contexts = kept.isEmpty() ? std::nullopt : std::optional(kept);
    }

    for (NativeCrashException& exception : event.exceptions) {
        if (exception.value) {
            bool keep = false;
            if (exception.mechanism) {
                const auto pattern = exceptionPatterns().constFind(exception.mechanism->type);
                keep = pattern != exceptionPatterns().cend() && isMatch(*pattern, *exception.value);
            }
            // Text without a mechanism, or with one that has no pattern, ends here. That includes
            // the "signalhandler" and "terminate" mechanisms NativePendingCrash writes, whose
            // signal then shows only in the exception's type.
            if (!keep)
                exception.value = QString::fromLatin1(marker);
        }
        if (exception.module)
            exception.module = shortenedHomeFolders(*exception.module);
        if (exception.mechanism) {
            exception.mechanism->description.reset();
            exception.mechanism->data.clear();
            exception.mechanism->helpLink.reset();
        }
        scrubStackTrace(exception.stacktrace);
    }
    for (NativeCrashThread& thread : event.threads) {
        // Only the name is removed. The thread stays in the list with its stack trace.
        if (thread.name && !isAllowedThreadName(*thread.name))
            thread.name.reset();
        scrubStackTrace(thread.stacktrace);
    }
    scrubStackTrace(event.stacktrace);
    for (NativeCrashDebugImage& image : event.debugImages) {
        if (image.codeFile)
            image.codeFile = binaryPath(*image.codeFile);
    }
    if (event.breadcrumbs) {
        QList<NativeCrashBreadcrumb> kept;
        for (const NativeCrashBreadcrumb& breadcrumb : *event.breadcrumbs) {
            // Scrubbing a breadcrumb a second time changes nothing more, so one that already
            // passed the breadcrumb hook comes out the same.
            if (std::optional<NativeCrashBreadcrumb> scrubbed = scrubBreadcrumb(breadcrumb))
                kept.append(std::move(*scrubbed));
        }
        event.breadcrumbs = kept;
    }
    return event;
}
