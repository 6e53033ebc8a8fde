// Reads arbitrary bytes as the member list answer ({"members": [...]}, as the share sheet and the session
// fetch it) and as a bare list. A list read holds at most the cap of entries, every joined member has a
// user id and appears once, and the answer's reader and the bare reader agree.
#include "service/NativeCollaborationAnswers.h"
#include "service/NativeSharedMember.h"

#include "platform/JsonReader.h"

#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkList(const QList<NativeSharedMember>& members)
{
    check(members.size() <= NativeSharedMember::maximumListed);
    QSet<QString> ids;
    for (const NativeSharedMember& member : members) {
        check(member.joined() != nullptr || member.invited() != nullptr);
        if (const NativeJoinedMember* joined = member.joined()) {
            check(!joined->userId.isEmpty() && !ids.contains(joined->userId));
            ids.insert(joined->userId);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto value = JsonReader::read(bytes);
    if (!value)
        return 0;
    const auto bare = NativeSharedMember::list(&*value);
    if (bare)
        checkList(*bare);
    if (const JSONObject* answer = value->as<JSONObject>()) {
        const auto read = NativeCollaborationAnswers::members(*answer);
        if (read)
            checkList(*read);
        const auto invited = NativeCollaborationAnswers::invitedMembers(*answer);
        check(invited.has_value() == read.has_value());
        if (invited)
            check(*invited == *read);
    }
    return 0;
}
