/*
 * Pins the presence document in both directions: the exact bytes written, the text of numbers, the
 * values the writer refuses and the JSON the reader accepts. Writer tests start from presence
 * values and decode what was written, so both sides must agree on the limits. Reader tests start
 * from raw JSON, which lets them include forms the writer does not produce, such as unknown keys
 * or trailing space. The larger tests are tables whose failure messages print the row.
 */
#include "shared_relay/presence/NativePresenceCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Board = NativePresence::Board;

// Caret, anchor and typing keep their defaults, so the board alone decides whether such a case can
// be written.
NativePresence boardPresence(Board board)
{
    NativePresence presence;
    presence.view = NativePresence::View::beatBoard;
    presence.board = std::move(board);
    return presence;
}

// Both arguments are spliced in as raw JSON, so a case can be malformed on purpose. Text in extra
// lands just before the closing brace and must bring its own leading comma, as in ,"more":{"x":1}.
QByteArray scriptDocument(const QByteArray& caret, const QByteArray& extra = {})
{
    return R"({"v":1,"view":"script","caret":)" + caret + R"(,"anchor":null,"typing":false,"board":null)" + extra + "}";
}

// Comparing bytes rather than parsed JSON makes key order, the absence of spaces and the explicit
// null board part of the format.
TEST(PresenceCodec, WritesTheExactDocumentAndReadsItBack)
{
    NativePresence presence;
    presence.caret = NativePresencePoint{7, 3};
    presence.anchor = NativePresencePoint{5, 0};
    presence.typing = true;

    const auto bytes = NativePresenceCodec::encode(presence);

    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes,
              R"({"v":1,"view":"script","caret":{"elementId":7,"offset":3},"anchor":{"elementId":5,"offset":0},)"
              R"("typing":true,"board":null})");
    EXPECT_EQ(NativePresenceCodec::decode(*bytes), presence);
}

// The two optional cards are written differently: no dragged card becomes an explicit null, while
// no selected card leaves its key out.
TEST(PresenceCodec, BoardWithoutCardsWritesNullDraggingAndNoSelectedKey)
{
    const NativePresence presence = boardPresence(Board{512, -3.5, std::nullopt, std::nullopt});

    const auto bytes = NativePresenceCodec::encode(presence);

    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes,
              R"({"v":1,"view":"beat-board","caret":null,"anchor":null,"typing":false,)"
              R"("board":{"x":512,"y":-3.5,"dragging":null}})");
    EXPECT_EQ(NativePresenceCodec::decode(*bytes), presence);
    // The reader treats a null selection like a missing one, although the writer emits only the
    // latter.
    const QByteArray withNull = R"({"v":1,"view":"beat-board","caret":null,"anchor":null,"typing":false,)"
                                R"("board":{"x":512,"y":-3.5,"dragging":null,"selected":null}})";
    EXPECT_EQ(NativePresenceCodec::decode(withNull), presence);
}

// Whole numbers keep plain digits up to 999999999999999 and switch to an exponent at 1e15.
// Negative zero loses its sign. NaN and infinity become null here, but encode() refuses a board
// whose x is NaN, so that text does not reach a document.
TEST(PresenceCodec, NumberText)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {{3.0, "3"},
                 {0.1, "0.1"},
                 {-0.0, "0"},
                 {512.5, "512.5"},
                 {-42, "-42"},
                 {1e15, "1e+15"},
                 {999999999999999.0, "999999999999999"},
                 {std::numeric_limits<double>::quiet_NaN(), "null"},
                 {INFINITY, "null"}};
    for (const auto& c : cases)
        EXPECT_EQ(NativePresenceCodec::number(c.value), QString::fromLatin1(c.text)) << c.value;
}

// An empty error means the value must encode and also decode to an equal presence. Limits are
// tested on both sides: 128 characters pass and 129 fail, 1000000 passes and 1000000.5 fails. An
// overlong card key has its own error; the other refusals here share notSendable.
TEST(PresenceCodec, WriterRefusesWhatTheReaderWould)
{
    const QString key128(128, u'k');
    const QString key129(129, u'k');
    const struct {
        const char* name;
        NativePresence presence;
        std::optional<NativePresenceError> error;
    } cases[] = {
        {"card key of 128", boardPresence(Board{0, 0, Board::Dragging{key128, 1, 2}, key128}), std::nullopt},
        {"dragged key of 129", boardPresence(Board{0, 0, Board::Dragging{key129, 1, 2}, std::nullopt}),
         NativePresenceError::cardKeyTooLong},
        {"selected key of 129", boardPresence(Board{0, 0, std::nullopt, key129}), NativePresenceError::cardKeyTooLong},
        {"empty card key", boardPresence(Board{0, 0, Board::Dragging{QString(), 1, 2}, std::nullopt}),
         NativePresenceError::notSendable},
        {"lone surrogate key", boardPresence(Board{0, 0, std::nullopt, QString(QChar(0xD800))}),
         NativePresenceError::notSendable},
        {"x of 1000000", boardPresence(Board{1'000'000, -1'000'000, std::nullopt, std::nullopt}), std::nullopt},
        {"x of 1000000.5", boardPresence(Board{1'000'000.5, 0, std::nullopt, std::nullopt}),
         NativePresenceError::notSendable},
        {"x not a number", boardPresence(Board{std::nan(""), 0, std::nullopt, std::nullopt}),
         NativePresenceError::notSendable},
        {"negative element id", NativePresence{NativePresence::View::script, NativePresencePoint{-1, 0}, {}, false, {}},
         NativePresenceError::notSendable},
        // The 1,023-byte ceiling: every field at its longest.
        {"document over 1023 bytes",
         NativePresence{NativePresence::View::beatBoard, NativePresencePoint{9007199254740991, 9007199254740991},
                        NativePresencePoint{9007199254740991, 9007199254740991}, true,
                        Board{-999999.1234567891, -999999.1234567891,
                              Board::Dragging{QString(128, QChar(0x4E2D)), -999999.1234567891, -999999.1234567891},
                              QString(128, QChar(0x4E2D))}},
         NativePresenceError::notSendable},
    };
    // In the last row each field is within its own limit, so only the total length can refuse it.
    // Its two keys have 128 characters of three UTF-8 bytes, 768 bytes together, which leaves 255
    // of the 1023 for everything else.
    for (const auto& c : cases) {
        const auto bytes = NativePresenceCodec::encode(c.presence);
        // The assertions come before error() and the dereference because each is valid in only one
        // state of the result. A failed assertion ends the test, so later rows are not run.
        if (c.error) {
            ASSERT_FALSE(bytes.has_value()) << c.name;
            EXPECT_EQ(bytes.error(), *c.error) << c.name;
        } else {
            ASSERT_TRUE(bytes.has_value()) << c.name;
            EXPECT_EQ(NativePresenceCodec::decode(*bytes), c.presence) << c.name;
        }
    }
}

// The version is compared as a number, so 1.0 and 1e0 pass but the string "1" does not. Caret,
// anchor, typing and board must all be present, even when null is their value, and typing may not
// be null.
TEST(PresenceCodec, ReaderAcceptsOnlyWellFormedDocuments)
{
    // Element ids and offsets are whole numbers from 0 to 9007199254740991, which is 2^53 - 1; one
    // more is refused, and -0 counts as 0. Unknown keys are ignored at the top level and inside a
    // caret. A board needs its dragging key, but selected may be absent. An escaped lone surrogate
    // is refused, as is a leading byte order mark, while a trailing space is accepted.
    const struct {
        QByteArray document;
        bool accepted;
    } cases[] = {
        {scriptDocument("null"), true},
        {R"({"v":1.0,"view":"script","caret":null,"anchor":null,"typing":false,"board":null})", true},
        {R"({"v":1e0,"view":"script","caret":null,"anchor":null,"typing":false,"board":null})", true},
        {R"({"v":2,"view":"script","caret":null,"anchor":null,"typing":false,"board":null})", false},
        {R"({"v":"1","view":"script","caret":null,"anchor":null,"typing":false,"board":null})", false},
        {R"({"v":1,"view":"Script","caret":null,"anchor":null,"typing":false,"board":null})", false},
        {R"({"v":1,"view":"script","anchor":null,"typing":false,"board":null})", false},
        {R"({"v":1,"view":"script","caret":null,"typing":false,"board":null})", false},
        {R"({"v":1,"view":"script","caret":null,"anchor":null,"typing":false})", false},
        {R"({"v":1,"view":"script","caret":null,"anchor":null,"board":null})", false},
        {R"({"v":1,"view":"script","caret":null,"anchor":null,"typing":null,"board":null})", false},
        {scriptDocument(R"({"elementId":-1,"offset":0})"), false},
        {scriptDocument(R"({"elementId":1.5,"offset":0})"), false},
        {scriptDocument(R"({"elementId":1,"offset":9007199254740992})"), false},
        {scriptDocument(R"({"elementId":1,"offset":9007199254740991})"), true},
        {scriptDocument(R"({"elementId":-0,"offset":0})"), true},
        {scriptDocument(R"({"elementId":1})"), false},
        {scriptDocument("[1,2]"), false},
        {scriptDocument(R"({"elementId":1,"offset":2,"extra":[true]})", R"(,"more":{"x":1})"), true},
        {R"({"v":1,"view":"beat-board","caret":null,"anchor":null,"typing":false,"board":{"x":1,"y":2,"dragging":5}})",
         false},
        {R"({"v":1,"view":"beat-board","caret":null,"anchor":null,"typing":false,"board":{"x":1,"y":2,"dragging":null,"selected":7}})",
         false},
        {R"({"v":1,"view":"beat-board","caret":null,"anchor":null,"typing":false,"board":{"x":1,"y":2,"dragging":null,"selected":"\ud800"}})",
         false},
        {R"({"v":1,"view":"beat-board","caret":null,"anchor":null,"typing":false,"board":{"x":1,"y":2}})", false},
        {"\xEF\xBB\xBF" + scriptDocument("null"), false},
        {scriptDocument("null") + " ", true},
        {"[]", false},
        {"{", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NativePresenceCodec::decode(c.document).has_value(), c.accepted) << c.document.constData();
}

// The base document with an empty pad is 87 bytes, so pads of 936 and 937 characters give exactly
// 1023 and 1024. The reader ignores the unknown pad key, which leaves size as the only difference.
TEST(PresenceCodec, DocumentsOf1023BytesAreReadAnd1024AreNot)
{
    const QByteArray base = scriptDocument("null", R"(,"pad":"")");
    const QByteArray fits = scriptDocument("null", R"(,"pad":")" + QByteArray(1023 - base.size(), 'p') + "\"");
    const QByteArray over = scriptDocument("null", R"(,"pad":")" + QByteArray(1024 - base.size(), 'p') + "\"");

    // Guards the arithmetic: if the helper's text changes, these fail before the reader's limit is
    // judged on wrong lengths.
    ASSERT_EQ(fits.size(), 1023);
    ASSERT_EQ(over.size(), 1024);
    EXPECT_TRUE(NativePresenceCodec::decode(fits).has_value());
    EXPECT_FALSE(NativePresenceCodec::decode(over).has_value());
}

} // namespace
