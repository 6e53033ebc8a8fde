/*
 * Exercises the log of recent failures, both in memory and as the JSON list kept under one key of
 * Defaults. Tests record failures and then compare entries() with the raw stored array or with a
 * second log built on the same Defaults. Others write the stored list by hand first, to fix what a
 * new log accepts, corrects or ignores. Logs built with a null Defaults check the filtering and
 * listing rules without any storage.
 */
#include "errors/NativeAPIFailure.h"
#include "errors/NativeAnyError.h"
#include "reporting/support/NativeSupportLog.h"
#include "platform/Defaults.h"

#include "platform/QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

// These types sit in an unnamed namespace and one is a template, so name() has to drop both the
// namespace and the template arguments to give the expected names.
struct NativeSharedSyncError {};
template<typename T> struct Box {};
struct Int {};

const QString key = QString::fromLatin1(NativeSupportLog::defaultsKey);

// A fixed UTC base keeps the times independent of the clock and the local zone; at(3) is 12:00:03.
QDateTime at(int seconds)
{
    return QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC).addSecs(seconds);
}

class NativeSupportLogTest : public ::testing::Test {
protected:
    // Reads the bytes past the log itself. A missing key gives empty data, which parses to a null
    // document and so to an empty array.
    QJsonArray storedArray() const
    {
        return QJsonDocument::fromJson(defaults.dataValue(key).value_or(QByteArray())).array();
    }

    // Must stay declared before defaults, whose initializer asks it for a path. Destruction runs
    // the other way round, so the store goes before its folder is deleted.
    QTemporaryDir dir;
    Defaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
};

} // namespace

TEST_F(NativeSupportLogTest, keepsTheNewestTwentyInMemoryAndStored)
{
    NativeSupportLog log(&defaults);

    // Records failure_0 to failure_20, one more than the log keeps, so failure_0 is the one
    // dropped.
    for (int i = 0; i < 21; ++i)
        log.record(QStringLiteral("failure_%1").arg(i), std::nullopt, std::nullopt, at(i));

    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 20);
    EXPECT_EQ(entries.first().errorName, QStringLiteral("failure_1"));
    EXPECT_EQ(entries.last().errorName, QStringLiteral("failure_20"));
    const QJsonArray stored = storedArray();
    ASSERT_EQ(stored.size(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(stored.at(i)[QStringLiteral("errorName")].toString(), entries.at(i).errorName);
    // A second log on the same store must load equal entries, times included, not just equal
    // names.
    EXPECT_EQ(NativeSupportLog(&defaults).entries(), entries);
}

TEST_F(NativeSupportLogTest, storedFormIsCompactWithSecondsSinceTheReferenceDate)
{
    NativeSupportLog log(&defaults);
    // Half a second past a whole one, so that a form rounded to seconds would fail: 10.5 here, and
    // 70.5 for the entry a minute later.
    const QDateTime when(QDate(2001, 1, 1), QTime(0, 0, 10, 500), Qt::UTC);

    log.record(QStringLiteral("shared_sign_out.left_queued"), std::nullopt, std::nullopt, when);
    log.record(QStringLiteral("NativeCloudError"), QStringLiteral("7K2M9-XQ4TZ"), 503, when.addSecs(60));

    const QByteArray data = defaults.dataValue(key).value();
    // None of the recorded texts has a space or line break, so one found here could come only from
    // JSON formatting.
    EXPECT_FALSE(data.contains('\n'));
    EXPECT_FALSE(data.contains(' '));
    const QJsonArray stored = QJsonDocument::fromJson(data).array();
    ASSERT_EQ(stored.size(), 2);
    const QJsonObject bare = stored.at(0).toObject();
    // Absent values leave their keys out instead of storing null. QJsonObject returns its keys
    // sorted, which fixes the order compared here.
    EXPECT_EQ(bare.keys(), (QStringList{QStringLiteral("at"), QStringLiteral("errorName")}));
    EXPECT_DOUBLE_EQ(bare[QStringLiteral("at")].toDouble(), 10.5);
    const QJsonObject full = stored.at(1).toObject();
    EXPECT_EQ(full[QStringLiteral("supportCode")].toString(), QStringLiteral("7K2M9-XQ4TZ"));
    EXPECT_EQ(full[QStringLiteral("status")].toInt(), 503);
    EXPECT_DOUBLE_EQ(full[QStringLiteral("at")].toDouble(), 70.5);
}

TEST_F(NativeSupportLogTest, takesCodeAndStatusFromTheFailureUnlessGiven)
{
    NativeSupportLog log(&defaults);
    const NativeAPIFailure failure{NativeCloudError::message(QStringLiteral("Busy.")), QStringLiteral("7K2M9-XQ4TZ"),
                                   503};

    // The failure brings its own code and status; the second call passes both explicitly, and
    // those must win.
    log.record(failure, std::nullopt, std::nullopt, at(0));
    log.record(failure, QStringLiteral("ABCDE-12345"), 426, at(1));
    log.record(NativeCloudError::invalidResponse(), std::nullopt, std::nullopt, at(2));
    log.record(NativeURLError{QNetworkReply::TimeoutError}, std::nullopt, std::nullopt, at(3));

    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 4);
    // The name is that of the cloud error inside the failure, not of the NativeAPIFailure around
    // it.
    EXPECT_EQ(entries[0],
              (NativeSupportLog::Entry{QStringLiteral("7K2M9-XQ4TZ"), QStringLiteral("NativeCloudError"), 503, at(0)}));
    EXPECT_EQ(entries[1],
              (NativeSupportLog::Entry{QStringLiteral("ABCDE-12345"), QStringLiteral("NativeCloudError"), 426, at(1)}));
    EXPECT_EQ(entries[2],
              (NativeSupportLog::Entry{std::nullopt, QStringLiteral("NativeCloudError"), std::nullopt, at(2)}));
    // This error is logged under a name that differs from its C++ type, NativeURLError.
    EXPECT_EQ(entries[3].errorName, QStringLiteral("URLError"));
}

TEST_F(NativeSupportLogTest, keepsOnlyPossibleStatusesAndValidCodes)
{
    NativeSupportLog log(nullptr);
    // Both edges of the range: 100 and 599 are kept, while 99 and 600 are dropped.
    const QList<std::pair<int, std::optional<int>>> statuses = {
        {99, std::nullopt}, {100, 100}, {599, 599}, {600, std::nullopt}};

    for (const auto& [given, kept] : statuses) {
        // The lower-case code is dropped whatever the status is, and the entry itself is still
        // recorded, so a bad detail never costs the failure its place.
        log.record(QStringLiteral("status_check"), QStringLiteral("7k2m9-xq4tz"), given, at(0));
        EXPECT_EQ(log.entries().last().status, kept) << given;
        EXPECT_FALSE(log.entries().last().supportCode);
    }
}

TEST(NativeSupportLogNames, areSafeAsciiNamesOrError)
{
    EXPECT_EQ(NativeSupportLog::name(NativeSharedSyncError{}), QStringLiteral("NativeSharedSyncError"));
    EXPECT_EQ(NativeSupportLog::name(Box<Int>{}), QStringLiteral("Box"));

    // A name is cut at the first '<' and then accepted or refused as a whole. "<Int>" leaves
    // nothing and becomes Error, and 81 letters become Error instead of being shortened to the 80
    // allowed. Dots and underscores pass; hyphens, slashes, non-ASCII letters and a leading digit
    // do not.
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("shared_session.invite_claimed_twice"), QStringLiteral("shared_session.invite_claimed_twice")},
        {QStringLiteral("Box<Int>"), QStringLiteral("Box")},
        {QStringLiteral("1Error"), QStringLiteral("Error")},
        {QStringLiteral("edit-failed"), QStringLiteral("Error")},
        {QString::fromUtf8("Fehler\xc3\xa4"), QStringLiteral("Error")},
        {QString(), QStringLiteral("Error")},
        {QStringLiteral("<Int>"), QStringLiteral("Error")},
        {QString(80, u'a'), QString(80, u'a')},
        {QString(81, u'a'), QStringLiteral("Error")},
        {QStringLiteral("/home/writer/Script.qwg"), QStringLiteral("Error")},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(NativeSupportLog::safeName(name), expected) << name.toStdString();
}

TEST_F(NativeSupportLogTest, readsTheLastTwentyOfAnEditedListAndNormalisesThem)
{
    QJsonArray array;
    // Together with the odd entry appended below this makes 26 items, so the last twenty start at
    // index 6, which is e6.
    for (int i = 0; i < 25; ++i)
        array.append(
            QJsonObject{{QStringLiteral("errorName"), QStringLiteral("e%1").arg(i)}, {QStringLiteral("at"), i}});
    // Well-typed but unacceptable values are corrected one by one: the name becomes Error, the
    // code and status are dropped and the unknown key is ignored. The time of 1.25 is kept as one
    // second and 250 ms.
    array.append(QJsonObject{{QStringLiteral("errorName"), QStringLiteral("bad name!")},
                             {QStringLiteral("supportCode"), QStringLiteral("not-a-code")},
                             {QStringLiteral("status"), 700},
                             {QStringLiteral("extra"), true},
                             {QStringLiteral("at"), 1.25}});
    // Written in Qt's default indented form, so reading must not depend on the compact form the
    // log writes.
    defaults.setData(key, QJsonDocument(array).toJson());

    const auto entries = NativeSupportLog(&defaults).entries();

    ASSERT_EQ(entries.size(), 20);
    EXPECT_EQ(entries.first().errorName, QStringLiteral("e6"));
    EXPECT_EQ(entries.last(),
              (NativeSupportLog::Entry{std::nullopt, QStringLiteral("Error"), std::nullopt,
                                       QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 250), Qt::UTC)}));
}

TEST_F(NativeSupportLogTest, unreadableStoredListStartsEmptyAndIsReplacedOnTheNextRecord)
{
    // One entry with a missing or wrongly typed field spoils the whole list, even when the entry
    // before it is sound, as in the first case. That is stricter than for a value of the right
    // type but out of range, such as a status of 700, which is merely dropped.
    const QList<QByteArray> unreadable = {
        R"([{"errorName":"a","at":1},{"errorName":"b"}])",
        R"({"errorName":"a","at":1})",
        R"([{"errorName":"a","at":"yesterday"}])",
        R"([{"errorName":"a","at":1,"status":"503"}])",
        "not json",
    };
    for (const QByteArray& data : unreadable) {
        defaults.setData(key, data);
        NativeSupportLog log(&defaults);
        EXPECT_TRUE(log.entries().isEmpty()) << data.toStdString();
        // Loading must not touch the stored bytes; they are replaced only by the record that
        // follows.
        EXPECT_EQ(defaults.dataValue(key), data);

        log.record(QStringLiteral("next"), std::nullopt, std::nullopt, at(0));
        EXPECT_EQ(storedArray().size(), 1);
    }
}

TEST(NativeSupportLogCodes, listsRecentCodesNewestFirst)
{
    NativeSupportLog log(nullptr);
    log.record(QStringLiteral("a"), QStringLiteral("AAAAA-AAAAA"), std::nullopt, at(0));
    // An entry without a code is passed over in the listing, so asking for five gives the three
    // codes there are.
    log.record(QStringLiteral("none"), std::nullopt, std::nullopt, at(1));
    log.record(QStringLiteral("b"), QStringLiteral("BBBBB-BBBBB"), std::nullopt, at(2));
    log.record(QStringLiteral("c"), QStringLiteral("CCCCC-CCCCC"), std::nullopt, at(3));

    EXPECT_EQ(
        log.recentSupportCodes(5),
        (QList<QString>{QStringLiteral("CCCCC-CCCCC"), QStringLiteral("BBBBB-BBBBB"), QStringLiteral("AAAAA-AAAAA")}));
    EXPECT_EQ(log.recentSupportCodes(2),
              (QList<QString>{QStringLiteral("CCCCC-CCCCC"), QStringLiteral("BBBBB-BBBBB")}));
    EXPECT_TRUE(log.recentSupportCodes(0).isEmpty());
}

TEST_F(NativeSupportLogTest, storedListHoldsEveryEntryAfterConcurrentRecords)
{
    // 120 records compete for 20 places. Which ones remain depends on the scheduling, so only the
    // count and the match with the store are checked.
    NativeSupportLog log(&defaults);
    std::vector<std::thread> threads;

    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing it. The log is
        // shared by reference, which holds because the threads are joined before it is destroyed.
        threads.emplace_back([&log, t] {
            for (int i = 0; i < 30; ++i)
                log.record(QStringLiteral("thread_%1").arg(t), std::nullopt, std::nullopt, at(i));
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(log.entries().size(), 20);
    // Fails if a thread stores an older list after a newer one, since memory and store would then
    // end up different.
    EXPECT_EQ(NativeSupportLog(&defaults).entries(), log.entries());
}

TEST_F(NativeSupportLogTest, keepsTheFailuresOfOpenDocuments)
{
    NativeSupportLog log(&defaults);
    // Goes through the interface, whose record() takes just a name and a time. The same name rules
    // must apply on this path: the text with spaces and a semicolon is kept as Error.
    SupportLogRecording& fromDocuments = log;

    fromDocuments.record(QStringLiteral("document.autosave_failed"), at(1));
    fromDocuments.record(QStringLiteral("document failed; drop table"), at(2));

    EXPECT_EQ(log.entries(),
              (QList<NativeSupportLog::Entry>{
                  {std::nullopt, QStringLiteral("document.autosave_failed"), std::nullopt, at(1)},
                  {std::nullopt, QStringLiteral("Error"), std::nullopt, at(2)},
              }));
    EXPECT_EQ(storedArray().size(), 2);
}
