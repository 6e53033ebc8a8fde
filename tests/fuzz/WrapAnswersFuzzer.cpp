// Reads arbitrary bytes as the answers of the pending-wraps and access-request calls. An answer is taken
// whole or refused whole: every listed entry must hold to its reader's rules.
#include "service/NativeCollaborationAnswers.h"

#include "platform/JsonReader.h"
#include "platform/TextNormalization.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool composed(const QString& id)
{
    return TextNormalization::isNormalized(id, TextNormalization::Form::NFC);
}

// The entries under `key`, each read alone: how many the reader accepts and whether any was refused.
template<typename T> std::pair<qsizetype, bool> alone(const JSONObject& answer, const QString& key)
{
    const auto it = answer.find(key);
    if (it == answer.end() || !it->template as<JSONArray>())
        return {0, true};
    qsizetype accepted = 0;
    bool refused = false;
    for (const JSONValue& entry : *it->template as<JSONArray>()) {
        if (T::read(&entry))
            ++accepted;
        else
            refused = true;
    }
    return {accepted, refused};
}

void readWraps(const JSONObject& answer)
{
    const auto listed = NativeCollaborationAnswers::pendingWraps(answer);
    const auto [accepted, refused] = alone<NativePendingWraps>(answer, QStringLiteral("documents"));
    check(listed.has_value() == !refused);
    if (!listed)
        return;
    check(listed->size() == accepted);
    for (const NativePendingWraps& script : *listed) {
        check(!script.documentId.isEmpty() && script.generation >= 1);
        for (const NativePendingWrap& wrap : script.pending)
            check(!wrap.userId.isEmpty());
    }
}

void readRequests(const JSONObject& answer)
{
    const auto listed = NativeCollaborationAnswers::accessRequests(answer);
    const auto [accepted, refused] = alone<NativeAccessRequest>(answer, QStringLiteral("requests"));
    check(listed.has_value() == !refused);
    if (!listed)
        return;
    check(listed->size() == accepted);
    for (const NativeAccessRequest& request : *listed)
        check(!request.id.isEmpty() && !request.requesterId.isEmpty() && composed(request.requesterId));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto value = JsonReader::read(bytes);
    if (!value)
        return 0;
    if (const JSONObject* answer = value->as<JSONObject>()) {
        readWraps(*answer);
        readRequests(*answer);
    }
    return 0;
}
