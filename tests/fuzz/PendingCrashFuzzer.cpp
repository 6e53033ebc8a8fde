// A pending crash report as the signal handler left it, or damaged: any bytes read to a crash or to
// nothing, within the reader's bounds, and a crash read becomes a report event.
#include "reporting/crash/NativePendingCrash.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<NativePendingCrash> crash = NativePendingCrash::read(bytes);
    if (!crash)
        return 0;
    if (crash->frames.size() > NativePendingCrash::maximumFrames
        || crash->modules.size() > NativePendingCrash::maximumModules)
        std::abort();
    for (const NativePendingCrash::Module& module : crash->modules) {
        if (module.end <= module.start || !module.path.startsWith(u'/'))
            std::abort();
    }
    const NativeCrashEvent event = crash->event(QStringLiteral("r"), QStringLiteral("e"), std::nullopt, QDateTime());
    if (event.exceptions.size() != 1 || event.exceptions[0].stacktrace->frames.size() != crash->frames.size())
        std::abort();
    return 0;
}
