#pragma once

#include "cloud/service/NativeLiveSignalSource.h"

#include <QUrl>

#include <optional>

class NativeSharedClock;

// The live-update socket "/api/sync/live" of the service at `baseURL`. The opening request carries the
// bearer token and "X-Quirewell-API-Version" and has 60 s to open; the socket sends "ping" when it opens
// and every 30 s after, and is dropped (close code 1001, a time-out) at the first check after more than
// 70 s without a frame. Every frame counts as heard; text frames become events when they parse. A frame or
// message over 4 MiB, as the relay's limit, closes the socket (code 1009) before it is held whole, and the
// stream ends, so that the live loop connects again.
class NativeWebSocketSignalSource final : public NativeLiveSignalSource {
public:
    static constexpr qint64 maxMessageBytes = 4 * 1024 * 1024;
    static constexpr double pingInterval = 30;
    static constexpr double silenceLimit = 70;
    static constexpr double openingTimeout = 60;

    // The clock drives the pings, the silence check and the opening time-out; it must outlive the streams.
    NativeWebSocketSignalSource(QUrl baseURL, NativeSharedClock& clock);

    std::unique_ptr<NativeLiveStream> connect(const QString& token) override;

    // The base URL with scheme "ws" for "http", else "wss", path "/api/sync/live" and no query; none when
    // the base URL cannot be taken apart.
    std::optional<QUrl> liveURL() const;

    const QUrl& baseURL() const { return m_baseURL; }

private:
    QUrl m_baseURL;
    NativeSharedClock& m_clock;
};
