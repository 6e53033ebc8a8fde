/*
 * Checks how text frames of the live connection become events, and how the socket's address is
 * derived from the service's address. A table of frames runs through NativeLiveEvent::parse, where
 * a frame that is not exactly right must give no event at all instead of a repaired one. The
 * address test builds signal sources and reads their addresses back.
 */
#include "cloud/service/NativeLiveEvent.h"
#include "cloud/service/NativeWebSocketSignalSource.h"

#include "support/ManualClock.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// An empty event means that the frame must be refused.
struct FrameCase {
    const char* name;
    QString text;
    std::optional<NativeLiveEvent> event;
};

NativeLiveEvent signal(const QString& id, qint64 revision)
{
    return NativeLiveEvent::revision({id, revision});
}

} // namespace

TEST(NativeLiveEventTest, framesBecomeEventsOnlyWhenExact)
{
    // These 128 ASCII letters fill the id limit exactly, and the row that adds a "b" goes one byte
    // over. The limit counts UTF-8 bytes: 65 letters of two bytes each make 130 and are refused.
    const QString longest = QString(128, u'a');
    // What counts is the number's value, not its spelling: 3.0 is accepted as 3, while 1e19 is
    // refused because a qint64 ends near 9.22e18.
    const std::vector<FrameCase> cases{
        {"signal", uR"({"id":"s","revision":3})"_s, signal(u"s"_s, 3)},
        {"whole written with a fraction", uR"({"id":"s","revision":3.0})"_s, signal(u"s"_s, 3)},
        {"further keys", uR"({"id":"s","revision":2,"by":"x"})"_s, signal(u"s"_s, 2)},
        {"128-byte id", uR"({"id":")"_s + longest + uR"(","revision":1})"_s, signal(longest, 1)},
        {"a fraction", uR"({"id":"s","revision":3.5})"_s, std::nullopt},
        {"zero", uR"({"id":"s","revision":0})"_s, std::nullopt},
        {"negative", uR"({"id":"s","revision":-1})"_s, std::nullopt},
        {"boolean", uR"({"id":"s","revision":true})"_s, std::nullopt},
        {"digits in a string", uR"({"id":"s","revision":"3"})"_s, std::nullopt},
        {"beyond 64 bits", uR"({"id":"s","revision":1e19})"_s, std::nullopt},
        {"empty id", uR"({"id":"","revision":3})"_s, std::nullopt},
        {"129-byte id", uR"({"id":")"_s + longest + uR"(b","revision":1})"_s, std::nullopt},
        {"id over 128 bytes in UTF-8", uR"({"id":")"_s + QString(65, QChar(0xe9)) + uR"(","revision":1})"_s,
         std::nullopt},
        {"library", uR"({"library":"changed"})"_s, NativeLiveEvent::library()},
        {"library with another key", uR"({"library":"changed","x":1})"_s, std::nullopt},
        {"library with another value", uR"({"library":"gone"})"_s, std::nullopt},
        {"pong", u"pong"_s, std::nullopt},
        {"not JSON", u"hello"_s, std::nullopt},
    };
    for (const FrameCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(NativeLiveEvent::parse(row.text), row.event);
    }
}

// The scheme follows the service, http to ws and https to wss, and host and port are kept. The
// service's own path and query are replaced, so /base/path?x=1 leaves no trace.
TEST(NativeWebSocketSignalSourceTest, theSocketSitsBesideTheService)
{
    ManualClock clock;
    const NativeWebSocketSignalSource plain(QUrl(u"http://127.0.0.1:8123/base/path?x=1"_s), clock);
    const NativeWebSocketSignalSource secure(QUrl(u"https://api.example.test"_s), clock);
    const NativeWebSocketSignalSource broken(QUrl(u"not a url"_s), clock);

    EXPECT_EQ(plain.liveURL(), QUrl(u"ws://127.0.0.1:8123/api/sync/live"_s));
    EXPECT_EQ(secure.liveURL(), QUrl(u"wss://api.example.test/api/sync/live"_s));
    EXPECT_EQ(broken.liveURL(), std::nullopt);
}
