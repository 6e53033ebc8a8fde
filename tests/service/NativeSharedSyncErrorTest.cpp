/*
 * Checks how an HTTP response becomes a sync error. The status is looked at first; for some
 * statuses the JSON body then supplies a code, a message and a revision, and for 429 the retry
 * header supplies a wait. The last test covers the table of codes, with their wire strings and the
 * status each belongs to.
 */
#include "service/NativeSharedSyncError.h"

#include <QSet>

#include <gtest/gtest.h>

#include <string>

using namespace Qt::StringLiterals;
using Error = NativeSharedSyncError;
using Code = NativeCollaborationCode;

namespace {

struct StatusCase {
    int status;
    std::string body;
    Error expected;
};

} // namespace

TEST(NativeSharedSyncError, mapsStatusAndCode)
{
    // The status comes first: 404, 503 and 413 give the same error whatever code the body has.
    // With 403, 409 and 410 a code counts only under its own status, so key_rotated is a refusal
    // with 409 but plain server(403) with 403. A body that is not a JSON object, or has an unknown
    // code, also ends as server with the status. A message of the wrong type turns into an empty
    // one and the code survives.
    const StatusCase cases[] = {
        {400, R"({"code":"not_a_member"})", Error::invalidRequest()},
        {401, "", Error::signedOut()},
        {404, R"({"code":"not_a_member"})", Error::collaborationOff()},
        {426, "", Error::updateRequired()},
        {503, R"({"code":"key_rotated"})", Error::offline()},
        {500, "", Error::server(500)},
        {502, "<html>", Error::server(502)},
        {418, R"({"code":"key_rotated"})", Error::server(418)},
        {409, R"({"code":"key_rotated","error":"Rotated."})", Error::refused(Code::keyRotated, u"Rotated."_s)},
        {409, R"({"code":"key_rotated","error":5})", Error::refused(Code::keyRotated, QString())},
        {403, R"({"code":"not_a_member"})", Error::refused(Code::notAMember, QString())},
        {403, R"({"code":"listen_and_analysis_off_shared","error":"Off."})",
         Error::refused(Code::listenAndAnalysisOffShared, u"Off."_s)},
        {410, R"({"code":"document_shared"})", Error::refused(Code::documentShared, QString())},
        {403, R"({"code":"key_rotated"})", Error::server(403)},
        {409, R"({"code":"not_a_member"})", Error::server(409)},
        {410, R"({"code":"share_stale"})", Error::server(410)},
        {403, R"({"code":"unknown_code"})", Error::server(403)},
        {403, R"({"code":403})", Error::server(403)},
        {403, "Forbidden", Error::server(403)},
        {403, R"(["not_a_member"])", Error::server(403)},
        {410, "", Error::server(410)},
        {413, R"({"code":"batch_too_large"})", Error::tooLarge()},
        {413, R"({"code":"key_rotated"})", Error::tooLarge()},
        {413, "", Error::tooLarge()},
        {409, R"({"code":"batch_too_large"})", Error::server(409)},
        {409, R"({"code":"share_stale","revision":12})", Error::refused(Code::shareStale, QString(), 12)},
        {409, R"({"code":"share_stale","revision":0})", Error::refused(Code::shareStale, QString(), 0)},
        {409, R"({"code":"share_stale","revision":-1})",
         Error::refused(Code::shareStale, QString(), std::optional<qint64>())},
        {409, R"({"code":"share_stale","revision":2.5})",
         Error::refused(Code::shareStale, QString(), std::optional<qint64>())},
        {409, R"({"code":"share_stale","revision":"12"})",
         Error::refused(Code::shareStale, QString(), std::optional<qint64>())},
        {409, R"({"code":"share_stale"})", Error::refused(Code::shareStale, QString(), std::optional<qint64>())},
    };
    // In the share_stale rows the revision has to be a whole number from 0 up: 12 and 0 are kept,
    // while -1, 2.5 and the string "12" are dropped without losing the refusal.
    for (const StatusCase& c : cases) {
        const Error error = Error::from(c.status, QByteArray::fromStdString(c.body), std::nullopt);

        EXPECT_EQ(error, c.expected) << c.status << " " << c.body << " gave " << error.debugName().toStdString();
    }
    // A code other than share_stale never carries a revision, even when the body has one.
    EXPECT_EQ(Error::from(409, R"({"code":"key_rotated","revision":3})", std::nullopt).revision(), std::nullopt);
}

TEST(NativeSharedSyncError, readsRetryAfterAsWholeSecondsUpTo120)
{
    // Spaces, tabs and no-break spaces around the number are trimmed, a line feed is not. What
    // remains must be one to six ASCII digits, so the Arabic-Indic five is refused. Length is
    // judged before value: "000121" is 121 and is cut to 120, but "0000121" has seven digits and
    // gives nothing. The date form of the header gives nothing either.
    const std::pair<std::optional<QString>, std::optional<double>> cases[] = {
        {u"30"_s, 30},      {u" 7 "_s, 7},      {u"\t7\u00a0"_s, 7}, {u"0"_s, 0},
        {u"120"_s, 120},    {u"121"_s, 120},    {u"000121"_s, 120},  {u"999999"_s, 120},
        {u"0000121"_s, {}}, {u"1000000"_s, {}}, {u"1.5"_s, {}},      {u"-5"_s, {}},
        {u"+5"_s, {}},      {u"1e2"_s, {}},     {u""_s, {}},         {u"   "_s, {}},
        {u"5\n"_s, {}},     {u"\u0665"_s, {}},  {std::nullopt, {}},  {u"Wed, 21 Oct 2026 07:28:00 GMT"_s, {}},
    };
    for (const auto& [header, expected] : cases) {
        EXPECT_EQ(Error::retryAfterSeconds(header), expected) << header.value_or(u"(none)"_s).toStdString();
    }
    EXPECT_EQ(Error::from(429, {}, u"5"_s), Error::rateLimited(5));
    EXPECT_EQ(Error::from(429, {}, std::nullopt), Error::rateLimited(std::nullopt));
    // Guards the comparison itself: if equality ignored the seconds, the two checks above would
    // prove nothing about them.
    EXPECT_NE(Error::rateLimited(5), Error::rateLimited(std::nullopt));
}

TEST(NativeSharedSyncError, codesKnowTheirWireStringAndStatus)
{
    // A set drops duplicates, so its size matches the number of codes only if no two codes share a
    // wire string.
    QSet<QString> raws;
    for (const Code code : Code::allCases()) {
        EXPECT_EQ(Code::fromRaw(code.rawValue()), code);
        raws.insert(code.rawValue());
    }

    // Both counts have to be raised together when a code is added.
    EXPECT_EQ(Code::allCases().size(), 18u);
    EXPECT_EQ(raws.size(), 18);
    EXPECT_EQ(Code::allCases().front(), Code::notAMember);
    // The status a code reports is the one under which the mapping accepts it: document_shared is
    // a refusal with 410.
    EXPECT_EQ(Code(Code::documentShared).status(), 410);
    EXPECT_EQ(Code(Code::batchTooLarge).status(), 413);
    EXPECT_EQ(Code(Code::scriptInTrash).rawValue(), u"script_in_trash"_s);
    // Wire strings are matched with their case, so a differently cased spelling is an unknown
    // code.
    EXPECT_EQ(Code::fromRaw(u"Key_Rotated"_s), std::nullopt);
}
