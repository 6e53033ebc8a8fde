// Reads arbitrary bytes as a collaboration answer with every strict reader, and as an error answer of each
// status. Whatever a reader accepts must hold to its rules; the error of a status must be of its family.
#include "service/NativeAccessRequest.h"
#include "service/NativePendingWraps.h"
#include "service/NativeSharedChangesPage.h"
#include "service/NativeSharedLibraryRow.h"
#include "service/NativeSharedMember.h"
#include "service/NativeSharedNotice.h"
#include "service/NativeSharedSyncError.h"

#include "platform/JsonReader.h"
#include "platform/TextNormalization.h"

#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Aborting turns a broken rule into a crash that the fuzzer saves with its input. Unlike assert,
// this still runs when NDEBUG is defined.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// A library row without wrappedBy is passed here as empty text, which already counts as composed,
// so only an id that is present can fail.
bool composed(const QString& id)
{
    return TextNormalization::isNormalized(id, TextNormalization::Form::NFC);
}

// Tries the readers one after another on the same value, because nothing says which answer the
// bytes stand for. A reader that declines is fine; only what it accepts is checked.
void readAll(const JSONValue* value)
{
    if (const auto row = NativeSharedLibraryRow::read(value))
        check(!row->id.isEmpty() && row->generation >= 1 && row->lastSeq >= 0
              && composed(row->wrappedBy.value_or(QString())));
    // A change's seq starts at 1, while lastSeq and throughSeq elsewhere may be 0.
    if (const auto page = NativeSharedChangesPage::read(value)) {
        for (const NativeSharedChangeRow& change : page->changes)
            check(change.seq >= 1 && change.generation >= 1 && composed(change.authorId));
    }
    if (const auto snapshot = NativeSharedSnapshotRow::read(value))
        check(snapshot->generation >= 1 && snapshot->throughSeq >= 0);
    if (const auto members = NativeSharedMember::list(value)) {
        // Joined members must have distinct, non-empty user ids. Entries that are not joined are
        // passed over and may repeat.
        QSet<QString> ids;
        for (const NativeSharedMember& member : *members) {
            if (const NativeJoinedMember* joined = member.joined()) {
                check(!joined->userId.isEmpty() && !ids.contains(joined->userId));
                ids.insert(joined->userId);
            }
        }
    }
    // Generations start at 1 in the checks above, but a rotation note must name 2 or later.
    if (const auto history = NativeRotationHistory::read(value)) {
        for (const auto& note : history->notes)
            check(note.generation >= 2);
    }
    if (const auto wraps = NativePendingWraps::read(value))
        check(!wraps->documentId.isEmpty());
    // These results are dropped: the calls only have to get through any value without crashing.
    NativeSharedMember::read(value);
    NativeSharedNotice::read(value);
    NativeCollaborationStatus::read(value);
    NativeIdentityKeyRecord::read(value);
    NativeAccessRequest::read(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto value = JsonReader::read(bytes)) {
        readAll(&*value);
        // Readers are also handed the members of an answer object, as the calls do.
        if (const JSONObject* object = value->as<JSONObject>()) {
            for (const JSONValue& member : *object)
                readAll(&member);
        }
    }

    // The same input serves as the body and, through its first 12 bytes, as the text argument, so
    // one mutation can reach both.
    for (const int status : {403, 409, 410, 413, 429}) {
        const auto error = NativeSharedSyncError::from(status, bytes, QString::fromUtf8(bytes.left(12)));
        using Kind = NativeSharedSyncError::Kind;
        // Refusal is tested first because it may come with any of these statuses except 413, as
        // long as its code belongs to that status. A 429 with such a code therefore ends here, not
        // at rateLimited. A missing retryAfter counts as 0, and 120 is the most allowed.
        if (error.kind() == Kind::refused)
            check(error.code() && error.code()->status() == status && status != 413);
        else if (status == 413)
            check(error.kind() == Kind::tooLarge);
        else if (status == 429)
            check(error.kind() == Kind::rateLimited && error.retryAfter().value_or(0) <= 120);
        else
            check(error == NativeSharedSyncError::server(status));
    }
    return 0;
}
