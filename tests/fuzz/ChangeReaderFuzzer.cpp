// Reads arbitrary bytes with our own reader of Automerge chunks: the container's chunks tile the input
// exactly, a decoded change (and a run of them) names only well-formed objects, and a saved document's
// actors come sorted, each once.
#include "shared/authorship/NativeAttribution.h"
#include "shared/authorship/NativeChangeOps.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Lowercase hexadecimal, two digits a byte; the format sets no upper bound on an actor's length.
bool hexText(const QString& text)
{
    return !text.isEmpty() && text.size() % 2 == 0 && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
}

bool objectText(const QString& text)
{
    if (text == u"_root")
        return true;
    const qsizetype at = text.indexOf(u'@');
    return at > 0 && hexText(text.sliced(at + 1));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const auto list = NativeChangeOps::chunks(bytes)) {
        qsizetype at = 0;
        for (const auto& chunk : *list) {
            if (chunk.whole.begin != at || chunk.body.end != chunk.whole.end || chunk.body.begin > chunk.body.end
                || chunk.whole.begin + 10 > chunk.body.begin)
                std::abort();
            at = chunk.whole.end;
        }
        if (list->isEmpty() || at != bytes.size())
            std::abort();
    }
    if (const auto change = NativeChangeOps::decode(bytes)) {
        if (!hexText(change->actor) || change->startOp >= (quint64(1) << 53))
            std::abort();
        for (const QString& object : change->objects) {
            if (!objectText(object))
                std::abort();
        }
        if (qsizetype(change->operations) < change->deletions.size())
            std::abort();
        for (const NativeChangeOps::Deletion& deletion : change->deletions) {
            if (!objectText(deletion.object) || !objectText(deletion.element))
                std::abort();
        }
    }
    if (const auto touched = NativeChangeOps::touchedObjects(bytes)) {
        for (const QString& object : *touched) {
            if (!objectText(object))
                std::abort();
        }
    }
    if (const auto actors = NativeAttribution::snapshotActors(bytes)) {
        for (qsizetype i = 0; i < actors->size(); ++i) {
            if (!hexText(actors->at(i)) || (i > 0 && !(actors->at(i - 1) < actors->at(i))))
                std::abort();
        }
    }
    // The whole input as one run-length column, with a small limit.
    if (const auto column = NativeChangeOps::runLength(bytes, 4096)) {
        if (column->size() > 4096)
            std::abort();
    }
    // And as a delta column: no value below zero.
    if (const auto column = NativeChangeOps::deltas(bytes, 4096)) {
        if (column->size() > 4096)
            std::abort();
        for (const auto& value : *column) {
            if (value && qint64(*value) < 0)
                std::abort();
        }
    }
    return 0;
}
