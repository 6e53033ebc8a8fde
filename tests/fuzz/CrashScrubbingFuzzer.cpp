// Crash-report scrubbing over any texts: whatever a report holds, no home folder survives in what it keeps,
// kept file names are source files, and kept thread names and exception values have their allowed shapes.
#include "reporting/crash/NativeCrashScrubbing.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Ends the process on a broken rule, which is how the fuzzer learns that this input is a finding.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// An absolute home path: "/home/<name>/" at the start of the text or after a space.
bool hasHomeFolder(const QString& text)
{
    // The name must be followed by a slash and must not begin with "~": "/home/abc/x" matches,
    // while "/home/~/x" and a bare "/home/abc" do not. The pattern is static, so it is compiled
    // once and not for each input.
    static const QRegularExpression home(QStringLiteral("(^|\\s)/home/[^/~][^/]*/"));
    return home.match(text).hasMatch();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each line of the input becomes one text of the report. Empty input still gives one empty
    // part.
    const QStringList parts = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(u'\n');
    const auto part = [&](qsizetype i) { return parts.value(i % qMax<qsizetype>(1, parts.size())); };

    NativeCrashEvent event;
    NativeCrashStackTrace trace;
    for (qsizetype i = 0; i < qMin<qsizetype>(parts.size(), 64); ++i) {
        NativeCrashFrame frame;
        frame.filename = part(i);
        frame.package = part(i + 1);
        frame.module = part(i + 2);
        trace.frames.append(frame);
    }
    NativeCrashException exception;
    exception.value = part(0);
    exception.module = part(1);
    exception.mechanism = NativeCrashMechanism{part(2), true, part(3), {}, std::nullopt, {}};
    exception.stacktrace = trace;
    event.exceptions = {exception};
    event.threads = {NativeCrashThread{1, part(4), false, std::nullopt}};
    // If part(5) is itself "app", both entries share a key and the later one, with app_identifier,
    // stays.
    event.contexts = QMap<QString, QVariantMap>{{part(5), {{QStringLiteral("model"), part(6)}}},
                                                {QStringLiteral("app"), {{QStringLiteral("app_identifier"), part(7)}}}};
    event.debugImages = {NativeCrashDebugImage{QStringLiteral("elf"), part(8), 0, 0}};
    NativeCrashBreadcrumb crumb{part(9)};
    crumb.data = QVariantMap{{QStringLiteral("phase"), part(10)}};
    event.breadcrumbs = QList<NativeCrashBreadcrumb>{crumb};

    // The other arguments come from the input too, so the scrub has to cope with arbitrary values
    // there as well as in the event.
    const NativeCrashEvent scrubbed = NativeCrashScrubbing::scrub(event, {part(11), part(12)}, {{part(13), part(14)}});

    // Indexing and dereferencing here rely on the scrub keeping the exception and its stack trace.
    // A kept filename may be relative, or absolute under the listed system roots; "/lib" has no
    // closing slash, so "/lib64/" passes too.
    for (const NativeCrashFrame& frame : scrubbed.exceptions[0].stacktrace->frames) {
        if (frame.filename)
            check(!frame.filename->startsWith(u'/') || frame.filename->startsWith(QStringLiteral("/usr/"))
                  || frame.filename->startsWith(QStringLiteral("/System/"))
                  || frame.filename->startsWith(QStringLiteral("/lib")));
        check(!frame.module || !hasHomeFolder(*frame.module));
    }
    // The value must still be present after scrubbing. Only the placeholder is compared whole; the
    // other three forms are prefixes and may carry more text.
    const QString& value = *scrubbed.exceptions[0].value;
    check(value == QStringLiteral("[scrubbed]") || value.startsWith(QStringLiteral("App hanging"))
          || value.startsWith(QStringLiteral("MX")) || value.startsWith(QStringLiteral("MachException")));
    // A thread name may be dropped altogether, but one that is kept must pass the scrubber's own
    // rule.
    if (scrubbed.threads[0].name)
        check(NativeCrashScrubbing::isAllowedThreadName(*scrubbed.threads[0].name));
    if (scrubbed.contexts) {
        for (const QVariantMap& context : *scrubbed.contexts) {
            for (const QVariant& field : context)
                check(!hasHomeFolder(field.toString()));
        }
    }
    // The event above is given no tags. For a key other than support_codes, the value must be
    // among those allowed for that key; an unknown key looks up an empty set, so it fails.
    if (scrubbed.tags) {
        for (auto it = scrubbed.tags->cbegin(); it != scrubbed.tags->cend(); ++it)
            check(it.key() == QStringLiteral("support_codes")
                  || NativeCrashScrubbing::allowedHangTags().value(it.key()).contains(it.value()));
    }
    return 0;
}
