// The engine's shown lines and the copies of its document at the heads it last rendered.

#include "shared/engine/NativeSharedDocumentEngine.h"

#include "shared/model/SharedAutomergeChange.h"
#include "shared/model/SharedAutomergeLog.h"

#include <algorithm>

namespace {

// Heads kept between two copies made outright; those between are rebuilt from the earlier one.
constexpr int RenderedReplayLimit = 16;

} // namespace

void NativeSharedDocumentEngine::rebuildLines()
{
    linesTrusted = doc && lines.rebuild(*doc, options.identity).has_value();
}

void NativeSharedDocumentEngine::sendFirstPage()
{
    if (!doc)
        return;
    // A script that does not read this way is left to the whole read, which says why.
    auto first = ShownLines::firstShown(*doc, firstPageLines);
    if (!first || first->isEmpty())
        return;
    send({NativeSharedEngineEvent::FirstPage{std::move(*first)}});
}

void NativeSharedDocumentEngine::keepRendered()
{
    if (!doc)
        return;
    auto heads = doc->heads();
    if (!heads)
        return;
    if (!renderedCopies.isEmpty() && renderedCopies.last().heads == *heads)
        return;
    // Copying the script at every keystroke costs more than the keystroke: a copy is made only every so
    // often, and the ones between are rebuilt from it when an edit asks for them, which is rare.
    RenderedCopy kept{*heads, nullptr, nullptr, 0};
    if (!renderedCopies.isEmpty()) {
        const RenderedCopy& last = renderedCopies.last();
        kept.base =
            last.copy ? std::make_shared<RenderedCopy>(RenderedCopy{last.heads, last.copy, nullptr, 0}) : last.base;
        kept.sinceBase = last.copy ? 1 : last.sinceBase + 1;
    }
    if (!kept.base || kept.sinceBase >= RenderedReplayLimit) {
        auto copy = doc->fork();
        if (!copy)
            return;
        kept.copy = std::make_shared<AutomergeDocument>(std::move(*copy));
        kept.base.reset();
        kept.sinceBase = 0;
    }
    renderedCopies.removeIf([&](const RenderedCopy& held) { return held.heads == *heads; });
    renderedCopies.append(std::move(kept));
    // The copy an edit used last survives, even when it is the oldest.
    while (renderedCopies.size() > renderedCopiesKept) {
        const auto oldest = std::find_if(renderedCopies.begin(), renderedCopies.end(), [&](const RenderedCopy& held) {
            return !lastRenderedUsed || held.heads != *lastRenderedUsed;
        });
        if (oldest == renderedCopies.end())
            break;
        renderedCopies.erase(oldest);
    }
}

void NativeSharedDocumentEngine::forgetRenderedBefore(const AutomergeHeads& heads)
{
    const auto drawn = std::find_if(renderedCopies.cbegin(), renderedCopies.cend(),
                                    [&](const RenderedCopy& held) { return held.heads == heads; });
    if (drawn == renderedCopies.cend() || drawn == renderedCopies.cbegin())
        return;
    // A copy made outright for the heads that follow stays as long as one of them does (their `base`).
    renderedCopies.erase(renderedCopies.cbegin(), drawn);
    if (lastRenderedUsed && std::none_of(renderedCopies.cbegin(), renderedCopies.cend(), [&](const RenderedCopy& held) {
            return held.heads == *lastRenderedUsed;
        }))
        lastRenderedUsed.reset();
}

AutomergeDocument* NativeSharedDocumentEngine::renderedCopy(const AutomergeHeads& heads)
{
    for (auto it = renderedCopies.rbegin(); it != renderedCopies.rend(); ++it) {
        if (it->heads != heads)
            continue;
        lastRenderedUsed = heads;
        if (!it->copy && doc) {
            auto made = it->base ? SharedAutomerge::fork(*doc, heads, *it->base->copy, it->base->heads)
                                 : SharedAutomerge::fork(*doc, heads);
            if (!made)
                return nullptr;
            it->copy = std::make_shared<AutomergeDocument>(std::move(*made));
            it->base.reset();
        }
        return it->copy.get();
    }
    if (!doc)
        return nullptr;
    // Older than every copy kept: the script is rebuilt at those heads from its history, once, and kept
    // while edits go on being made at them, so the writer's next keystrokes do not pay it again.
    auto made = SharedAutomerge::fork(*doc, heads);
    if (!made)
        return nullptr;
    if (!rebuiltAtOlderHeads) {
        rebuiltAtOlderHeads = true;
        qCInfo(lcSharedAutomerge, "An edit came at heads older than every copy kept; the script was rebuilt at them.");
    }
    renderedCopies.prepend(RenderedCopy{heads, std::make_shared<AutomergeDocument>(std::move(*made)), nullptr, 0});
    lastRenderedUsed = heads;
    return renderedCopies.first().copy.get();
}
