// The engine's shown lines and the copies of its document at the heads it last rendered.

#include "shared/engine/NativeSharedDocumentEngine.h"

namespace {

// Copies held for edits typed against what the editor still shows.
constexpr qsizetype RenderedCopiesKept = 4;

} // namespace

void NativeSharedDocumentEngine::rebuildLines()
{
    linesTrusted = doc && lines.rebuild(*doc, options.identity).has_value();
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
    auto copy = doc->fork();
    if (!copy)
        return;
    renderedCopies.removeIf([&](const RenderedCopy& kept) { return kept.heads == *heads; });
    renderedCopies.append({*heads, std::make_shared<AutomergeDocument>(std::move(*copy))});
    // The copy an edit used last survives, even when it is the oldest.
    while (renderedCopies.size() > RenderedCopiesKept) {
        const auto oldest = std::find_if(renderedCopies.begin(), renderedCopies.end(), [&](const RenderedCopy& kept) {
            return !lastRenderedUsed || kept.heads != *lastRenderedUsed;
        });
        if (oldest == renderedCopies.end())
            break;
        renderedCopies.erase(oldest);
    }
}

AutomergeDocument* NativeSharedDocumentEngine::renderedCopy(const AutomergeHeads& heads)
{
    for (auto it = renderedCopies.rbegin(); it != renderedCopies.rend(); ++it) {
        if (it->heads == heads) {
            lastRenderedUsed = heads;
            return it->copy.get();
        }
    }
    return nullptr;
}
