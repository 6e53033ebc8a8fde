#pragma once

#include "automerge/AutomergeDocument.h"
#include "automerge/AutomergeHeads.h"
#include "automerge/AutomergePatch.h"
#include "shared/model/SharedAutomergeError.h"

#include <QByteArray>
#include <QList>
#include <expected>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// What one write into the live document made: the patches of merging it there and the encoded new
// changes to seal and upload. Both empty when the body changed nothing.
struct NativeMadeChange {
    QList<AutomergePatch> patches;
    QByteArray bytes;
};

// What an edit body learns of where it runs. `anchor` is a document exactly at the edit's heads,
// present exactly when the working copy also holds own changes made after them; read it only.
struct NativeChangeAt {
    bool ownChangesAfter = false;
    AutomergeDocument* anchor = nullptr;
};

// Running an edit at the heads it was computed against: on a fork at those heads advanced by the
// writer's own later changes, merged back into the live document (at the live heads, in place).
// Forks are cut from the encoded history as byte ranges; no change is decoded and re-encoded.
namespace SharedAutomerge {

// A copy of `document` exactly at `heads`, made by `actor` (a random one without).
std::expected<AutomergeDocument, SharedAutomergeError>
fork(AutomergeDocument& document, const AutomergeHeads& heads,
     const std::optional<AutomergeActorId>& actor = std::nullopt);
// The same, built from `copy`, which stands at `copyHeads`, replaying only the changes in between.
std::expected<AutomergeDocument, SharedAutomergeError>
fork(AutomergeDocument& document, const AutomergeHeads& heads, AutomergeDocument& copy, const AutomergeHeads& copyHeads,
     const std::optional<AutomergeActorId>& actor = std::nullopt);
// `heads` advanced by the changes the document's own actor made after them; never fails.
AutomergeHeads headsWithOwnChanges(AutomergeDocument& document, const AutomergeHeads& heads);

namespace detail {
using ChangeBody = std::function<bool(AutomergeDocument& working, const NativeChangeAt& at)>;
// The body answers false when it failed; its error travels beside this call.
std::expected<NativeMadeChange, SharedAutomergeError> change(AutomergeDocument& live, const AutomergeHeads& at,
                                                             AutomergeDocument* rendered, const ChangeBody& body);
} // namespace detail

// Runs `body` once on a working copy at `at` (advanced by own changes) and merges what it wrote into
// `live`. `rendered` is a copy the caller keeps; it is used (never changed) only when it stands at `at`.
// At the live heads the working copy is `live` itself with its open change held, which is what a fork
// would give without copying the script: the body reads and writes, but may not close the change
// (heads, history, save, forks, merges are refused), and a failure rolls back all it wrote.
// The body returns std::expected<void, E>; its error comes back unchanged, and E must be constructible
// from SharedAutomergeError for the errors of this operation.
template<typename Body,
         typename E = typename std::invoke_result_t<Body&, AutomergeDocument&, const NativeChangeAt&>::error_type>
std::expected<NativeMadeChange, E> change(AutomergeDocument& live, const AutomergeHeads& at,
                                          AutomergeDocument* rendered, Body&& body)
{
    std::optional<E> thrown;
    auto made = detail::change(live, at, rendered, [&](AutomergeDocument& working, const NativeChangeAt& where) {
        auto done = body(working, where);
        if (done)
            return true;
        thrown.emplace(std::move(done.error()));
        return false;
    });
    if (thrown)
        return std::unexpected(std::move(*thrown));
    if (!made)
        return std::unexpected(E(std::move(made.error())));
    return std::move(*made);
}

} // namespace SharedAutomerge
