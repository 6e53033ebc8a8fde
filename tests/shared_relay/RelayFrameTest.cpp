/*
 * Checks the relay frame codec in both directions, on text that the tests build themselves. Server
 * texts are decoded and compared with an optional frame, where an empty one means that the whole
 * text is refused, not just the bad member. Client frames are encoded and compared with their
 * exact text, or with one error for whatever may not be sent. Limits come as neighbouring values,
 * the last one accepted and the first one refused, so a bound that moves by one shows up.
 */
#include "shared_relay/NativeRelayFrame.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Frame = NativeRelayFrame;

namespace {

const QString connA = u"0123abcd-4567-89ef-0123-456789abcdef"_s;
const QString connB = u"ffffffff-0000-1111-2222-333333333333"_s;

// Both values are pasted in unescaped, so a caller must pass text that is already valid inside a
// JSON string.
QString peerJson(const QString& conn, const QString& userId)
{
    return u"{\"conn\":\""_s + conn + u"\",\"userId\":\""_s + userId + u"\"}"_s;
}

// The peers share one connection id and differ only in user id, so the case with 100 of them also
// needs repeated ids to be accepted. With 0 peers the list is an empty array, not a missing
// member.
QString helloWith(qsizetype peers)
{
    QStringList list;
    for (qsizetype i = 0; i < peers; ++i)
        list.append(peerJson(connB, u"user-%1"_s.arg(i)));
    return u"{\"t\":\"hello\",\"conn\":\""_s + connA + u"\",\"peers\":["_s + list.join(u',') + u"]}"_s;
}

// `members` goes in right after the generation, so it has to bring its own leading comma; empty
// text leaves a change without a ct.
QString changeWith(const QString& members)
{
    return u"{\"t\":\"change\",\"seq\":1,\"authorId\":\"ada\",\"generation\":1"_s + members + u"}"_s;
}

// A valid "members" frame padded with an extra member to exactly `length` code units.
QString membersOfLength(qsizetype length)
{
    const QString head = u"{\"t\":\"members\",\"pad\":\""_s;
    // The head takes 22 units and the closing quote and brace 2, so a length of 263,168 gets
    // 263,144 units of padding. A length below 24 would ask for a negative count.
    return head + QString(length - head.size() - 2, u'x') + u"\"}"_s;
}

// One row of the table: a text and the frame it has to give, or nullopt when it must be refused.
struct ReadCase {
    const char* name;
    QString text;
    std::optional<Frame> expected;
};

void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

class RelayFrameRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RelayFrameRead, ReadsOnlyWellFormedServerFrames)
{
    EXPECT_EQ(Frame::decodeServer(GetParam().text), GetParam().expected);
}

const QString decomposed = u"Rene\u0301"_s; // e + combining acute, which has a precomposed form
const QString composed = u"Ren\u00e9"_s;
// The doubled backslash leaves a JSON escape in the text, so the unpaired surrogate comes into
// being only when the JSON is parsed. A check of the raw text alone would not see it.
const QString loneSurrogate = u"a\\ud800b"_s;

// A few rows need their arithmetic. The conn without a dash swaps the character at index 8 and so
// keeps its 36 characters, which tests the shape and not the length. 1.0 and 1e0 are other
// spellings of the whole number 1 and are read; 1.5 is not. 2^53 - 1 is the last count taken,
// because from 2^53 on a double no longer tells each whole number from the next. A revision may be
// 0, while seq and a rotated generation start at 1. The limit of 263,168 units leaves 1,024 beyond
// the longest ct.
INSTANTIATE_TEST_SUITE_P(
    Tables, RelayFrameRead,
    ::testing::Values(
        // Greetings and peers.
        ReadCase{"hello without peers", helloWith(0), Frame::Hello{connA, {}}},
        ReadCase{"hello with 100 peers", helloWith(100),
                 [] {
                     // Mirrors helloWith(100) entry by entry, user-0 to user-99, so the decoder
                     // has to keep the order of the peers.
                     Frame::Hello hello{connA, {}};
                     for (int i = 0; i < 100; ++i)
                         hello.peers.append({connB, u"user-%1"_s.arg(i)});
                     return Frame(hello);
                 }()},
        ReadCase{"hello with 101 peers", helloWith(101), std::nullopt},
        ReadCase{"a peer given as a string", u"{\"t\":\"hello\",\"conn\":\""_s + connA + u"\",\"peers\":[\"x\"]}"_s,
                 std::nullopt},
        // Connection ids.
        ReadCase{"left", u"{\"t\":\"left\",\"conn\":\""_s + connA + u"\"}"_s, Frame::Left{connA}},
        ReadCase{"conn in upper case", u"{\"t\":\"left\",\"conn\":\""_s + connA.toUpper() + u"\"}"_s, std::nullopt},
        ReadCase{"conn without a dash",
                 u"{\"t\":\"left\",\"conn\":\""_s + QString(connA).replace(8, 1, u"0"_s) + u"\"}"_s, std::nullopt},
        ReadCase{"conn of 35", u"{\"t\":\"left\",\"conn\":\""_s + connA.left(35) + u"\"}"_s, std::nullopt},
        ReadCase{"conn of 37", u"{\"t\":\"left\",\"conn\":\""_s + connA + u"0\"}"_s, std::nullopt},
        // User ids.
        ReadCase{"joined, composed",
                 u"{\"t\":\"joined\",\"conn\":\""_s + connA + u"\",\"userId\":\""_s + composed + u"\"}"_s,
                 Frame::Joined{connA, composed}},
        ReadCase{"userId decomposed",
                 u"{\"t\":\"joined\",\"conn\":\""_s + connA + u"\",\"userId\":\""_s + decomposed + u"\"}"_s,
                 std::nullopt},
        ReadCase{"userId of 128",
                 u"{\"t\":\"joined\",\"conn\":\""_s + connA + u"\",\"userId\":\""_s + QString(128, u'u') + u"\"}"_s,
                 Frame::Joined{connA, QString(128, u'u')}},
        ReadCase{"userId of 129",
                 u"{\"t\":\"joined\",\"conn\":\""_s + connA + u"\",\"userId\":\""_s + QString(129, u'u') + u"\"}"_s,
                 std::nullopt},
        ReadCase{"userId empty", u"{\"t\":\"joined\",\"conn\":\""_s + connA + u"\",\"userId\":\"\"}"_s, std::nullopt},
        ReadCase{"userId with a lone surrogate",
                 u"{\"t\":\"joined\",\"conn\":\""_s + connA + u"\",\"userId\":\""_s + loneSurrogate + u"\"}"_s,
                 std::nullopt},
        // Counts.
        ReadCase{"seq 1", changeWith({}), Frame::Change{1, u"ada"_s, 1, std::nullopt}},
        ReadCase{"seq 1.0", u"{\"t\":\"change\",\"seq\":1.0,\"authorId\":\"ada\",\"generation\":1}"_s,
                 Frame::Change{1, u"ada"_s, 1, std::nullopt}},
        ReadCase{"seq 1e0", u"{\"t\":\"change\",\"seq\":1e0,\"authorId\":\"ada\",\"generation\":1}"_s,
                 Frame::Change{1, u"ada"_s, 1, std::nullopt}},
        ReadCase{"seq 1.5", u"{\"t\":\"change\",\"seq\":1.5,\"authorId\":\"ada\",\"generation\":1}"_s, std::nullopt},
        ReadCase{"seq 0", u"{\"t\":\"change\",\"seq\":0,\"authorId\":\"ada\",\"generation\":1}"_s, std::nullopt},
        ReadCase{"seq as text", u"{\"t\":\"change\",\"seq\":\"1\",\"authorId\":\"ada\",\"generation\":1}"_s,
                 std::nullopt},
        ReadCase{"seq 2^53 - 1", u"{\"t\":\"change\",\"seq\":9007199254740991,\"authorId\":\"ada\",\"generation\":1}"_s,
                 Frame::Change{9007199254740991, u"ada"_s, 1, std::nullopt}},
        ReadCase{"seq 2^53", u"{\"t\":\"change\",\"seq\":9007199254740992,\"authorId\":\"ada\",\"generation\":1}"_s,
                 std::nullopt},
        ReadCase{"revision 0", u"{\"t\":\"snapshot\",\"revision\":0}"_s, Frame::Snapshot{0}},
        ReadCase{"revision -1", u"{\"t\":\"snapshot\",\"revision\":-1}"_s, std::nullopt},
        ReadCase{"rotated", u"{\"t\":\"rotated\",\"generation\":2}"_s, Frame::Rotated{2}},
        ReadCase{"rotated to 0", u"{\"t\":\"rotated\",\"generation\":0}"_s, std::nullopt},
        // Sealed texts.
        ReadCase{"change with ct", changeWith(u",\"ct\":\"ab-_Z9\""_s), Frame::Change{1, u"ada"_s, 1, u"ab-_Z9"_s}},
        ReadCase{"change with null ct", changeWith(u",\"ct\":null"_s), std::nullopt},
        ReadCase{"change with empty ct", changeWith(u",\"ct\":\"\""_s), std::nullopt},
        ReadCase{"change with '=' in ct", changeWith(u",\"ct\":\"ab==\""_s), std::nullopt},
        ReadCase{"change ct of 262,144", changeWith(u",\"ct\":\""_s + QString(262'144, u'A') + u"\""_s),
                 Frame::Change{1, u"ada"_s, 1, QString(262'144, u'A')}},
        ReadCase{"change ct of 262,145", changeWith(u",\"ct\":\""_s + QString(262'145, u'A') + u"\""_s), std::nullopt},
        ReadCase{"presence",
                 u"{\"t\":\"presence\",\"conn\":\""_s + connA
                     + u"\",\"userId\":\"ada\",\"generation\":3,\"ct\":\"abc\"}"_s,
                 Frame::Presence{connA, u"ada"_s, 3, u"abc"_s}},
        ReadCase{"presence ct of 4,097",
                 u"{\"t\":\"presence\",\"conn\":\""_s + connA + u"\",\"userId\":\"ada\",\"generation\":3,\"ct\":\""_s
                     + QString(4'097, u'A') + u"\"}"_s,
                 std::nullopt},
        ReadCase{"presence without conn, as a client sends it",
                 u"{\"t\":\"presence\",\"generation\":3,\"ct\":\"abc\"}"_s, std::nullopt},
        // Types and the text around them.
        ReadCase{"members", u"{\"t\":\"members\"}"_s, Frame::Members{}},
        ReadCase{"revoked", u"{\"t\":\"revoked\"}"_s, Frame::Revoked{}},
        ReadCase{"bye from the service", u"{\"t\":\"bye\"}"_s, std::nullopt},
        ReadCase{"type as a number", u"{\"t\":5}"_s, std::nullopt},
        ReadCase{"type in another case", u"{\"t\":\"Members\"}"_s, std::nullopt},
        ReadCase{"no type", u"{\"conn\":\"x\"}"_s, std::nullopt},
        ReadCase{"extra members anywhere",
                 u"{\"x\":[1],\"t\":\"hello\",\"conn\":\""_s + connA + u"\",\"peers\":[{\"conn\":\""_s + connB
                     + u"\",\"userId\":\"ben\",\"extra\":{}}]}"_s,
                 Frame::Hello{connA, {{connB, u"ben"_s}}}},
        ReadCase{"a byte-order mark first", QChar(0xFEFF) + u"{\"t\":\"members\"}"_s, std::nullopt},
        ReadCase{"not an object", u"[{\"t\":\"members\"}]"_s, std::nullopt},
        ReadCase{"not strict JSON", u"{\"t\":\"members\",}"_s, std::nullopt},
        ReadCase{"the keep-alive answer", u"pong"_s, std::nullopt},
        ReadCase{"263,168 units read", membersOfLength(263'168), Frame::Members{}},
        ReadCase{"263,169 units dropped", membersOfLength(263'169), std::nullopt}),
    [](const ::testing::TestParamInfo<ReadCase>& info) {
        // GoogleTest takes only letters, digits and underscores in a test name: "seq 1.0" becomes
        // seq_1_0. Two rows whose names differ only in punctuation would collide.
        std::string name;
        for (const char c : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// Compares text and not parsed JSON, which pins the order of the members and the absence of
// spaces. The last case takes the greatest generation and the longest ct together.
TEST(RelayFrameWrite, ClientFramesHaveTheirFixedText)
{
    EXPECT_EQ(Frame::encodeClient(Frame::ClientPresence{3, u"abc"_s}),
              u"{\"t\":\"presence\",\"generation\":3,\"ct\":\"abc\"}"_s);
    EXPECT_EQ(Frame::encodeClient(Frame::Bye{}), u"{\"t\":\"bye\"}"_s);
    EXPECT_EQ(Frame::encodeClient(Frame::ClientPresence{9007199254740991, QString(4'096, u'_')}),
              u"{\"t\":\"presence\",\"generation\":9007199254740991,\"ct\":\""_s + QString(4'096, u'_') + u"\"}"_s);
}

TEST(RelayFrameWrite, RefusesWhatWouldNotReadBackAsItself)
{
    // Typed as the encoder's full result, so a frame that gets encoded after all fails the
    // comparison just as a different error would.
    const std::expected<QString, Frame::EncodeError> refused = std::unexpected(Frame::EncodeError::notAClientFrame);
    // In turn: generations below 1 and beyond 2^53 - 1, a ct with padding, one with a quote that
    // would end the JSON string early, an empty one, one of 4,097 units against a limit of 4,096,
    // and two frames that only the service sends.
    for (const Frame& frame :
         {Frame(Frame::ClientPresence{0, u"abc"_s}), Frame(Frame::ClientPresence{-1, u"abc"_s}),
          Frame(Frame::ClientPresence{9007199254740992, u"abc"_s}), Frame(Frame::ClientPresence{3, u"ab="_s}),
          Frame(Frame::ClientPresence{3, u"a\"b"_s}), Frame(Frame::ClientPresence{3, {}}),
          Frame(Frame::ClientPresence{3, QString(4'097, u'A')}), Frame(Frame::Hello{connA, {}}),
          Frame(Frame::Members{})})
        EXPECT_EQ(Frame::encodeClient(frame), refused);
}

} // namespace
