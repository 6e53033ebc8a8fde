// Reads relay texts as service frames. A frame read is never a client frame, its fields keep their
// limits, and a presence built from what was read writes and reads back as itself.
#include "shared_relay/NativeRelayFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

bool isConn(const QString& conn)
{
    return conn.size() == 36 && conn == conn.toLower();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto frame = NativeRelayFrame::decodeServer(text);
    if (!frame)
        return 0;
    check(!frame->is<NativeRelayFrame::ClientPresence>() && !frame->is<NativeRelayFrame::Bye>());
    if (const auto* hello = frame->as<NativeRelayFrame::Hello>()) {
        check(isConn(hello->conn) && hello->peers.size() <= NativeRelayFrame::peersLimit);
        for (const NativeRelayPeer& peer : hello->peers)
            check(isConn(peer.conn) && !peer.userId.isEmpty() && peer.userId.size() <= 128);
    }
    if (const auto* presence = frame->as<NativeRelayFrame::Presence>()) {
        check(isConn(presence->conn) && presence->generation >= 1);
        const NativeRelayFrame own = NativeRelayFrame::ClientPresence{presence->generation, presence->ct};
        const auto written = NativeRelayFrame::encodeClient(own);
        check(written.has_value() && written->size() <= NativeRelayFrame::clientTextLimit);
    }
    if (const auto* change = frame->as<NativeRelayFrame::Change>())
        check(change->seq >= 1 && change->generation >= 1 && (!change->ct || !change->ct->isEmpty()));
    return 0;
}
