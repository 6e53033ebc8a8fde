// Reads arbitrary text as a line's "chosen" value: a choice that reads back is written again as the same
// key and seen keys, and the cursor reader names only well-formed operations, which read back the same.
#include "automerge/AutomergeValue.h"
#include "shared/authorship/NativeAttribution.h"
#include "shared/authorship/NativeCollisions.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const auto choice = NativeCollisions::choiceOf(AutomergeValue(text))) {
        QStringList seen = choice->seen;
        std::sort(seen.begin(), seen.end());
        const auto again =
            NativeCollisions::choiceOf(AutomergeValue(NativeCollisions::choiceMarker(choice->key, seen)));
        if (!again || again->key != choice->key || again->seen != seen)
            std::abort();
    }

    if (const auto op = NativeAttribution::cursorOp(text)) {
        if (!NativeAttribution::isActorId(op->actor) || op->counter < 0 || op->counter >= (qint64(1) << 53))
            std::abort();
        const QString again = QString::number(op->counter) + u'@' + op->actor;
        if (NativeAttribution::cursorOp(again) != op)
            std::abort();
    }
    return 0;
}
