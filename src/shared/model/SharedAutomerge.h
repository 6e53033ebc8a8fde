#pragma once

#include "automerge/AutomergeDocument.h"
#include "shared/model/SharedModelError.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// What a change body learns of where it runs: whether the working copy also holds changes the
// document's own actor made after the requested heads, and then the document exactly at those heads
// (the text the writer saw), which the body only reads.
struct NativeChangeAt {
    bool ownChangesAfter = false;
    std::shared_ptr<AutomergeDocument> anchor;
};

// A change written into the live document: the patches of the merge and the new changes' bytes. Empty
// when the body wrote nothing.
struct NativeMadeChange {
    QList<AutomergePatch> patches;
    QByteArray bytes;
};

using NativeChangeBody = std::function<SharedResult<void>(AutomergeDocument&, const NativeChangeAt&)>;

// The shared-script rules on top of the Automerge layer that the model's writers need.
namespace SharedAutomerge {

// The fixed root change every shared script starts from (34 bytes), and its hash in lowercase hexadecimal.
QByteArray rootChange();
QString rootChangeHash();

// A new document with `actor` (or a random one) whose history is the fixed root change, so that
// documents made apart merge under one root.
SharedResult<AutomergeDocument> createScript(const std::optional<AutomergeActorId>& actor = std::nullopt);

// A separate document exactly at `heads`; fails with UnknownHeads when one is not held.
SharedResult<AutomergeDocument> fork(AutomergeDocument& doc, const AutomergeHeads& heads);

// Runs `body` once on a working copy of `doc` as of `at`, advanced by the changes the document's own
// actor made since, and applies what it wrote to `doc`; `rendered` is a copy the caller keeps, used
// when it stands at `at`. When the body fails nothing reaches `doc`.
SharedResult<NativeMadeChange> change(AutomergeDocument& doc, const AutomergeHeads& at,
                                      const std::shared_ptr<AutomergeDocument>& rendered, const NativeChangeBody& body);

} // namespace SharedAutomerge
