// The cloud library's wire: the listing answer, the folder-write answers and the folder-name rules.
#include "cloud/library/CloudFolderName.h"
#include "cloud/library/NativeCloudLibraryCalls.h"
#include "cloud/service/NativeCloudSyncRefusal.h"
#include "errors/NativeAPIFailure.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The folders argument is the whole member, name included, so a case can give it any kind of
// value; an empty one leaves the member out. The document argument may be several records joined
// by commas.
QByteArray listingWith(const QByteArray& document, const QByteArray& folders = R"("folders": [])")
{
    QByteArray body = R"({"library": {"documents": [)" + document + "]";
    if (!folders.isEmpty())
        body += ", " + folders;
    return body + "}}";
}

// Holds no title, counts or archive time, which a record may lack. Its createdAt "c" is not a time
// and decodes all the same.
const QByteArray minimal = R"({"id": "d", "createdAt": "c", "revision": 3, "updatedAt": "2025-03-04T05:06:07Z"})";

// Reads times with or without milliseconds. The text must end in Z to give UTC, and a text that
// can't be parsed gives an invalid time, not an error.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

} // namespace

// One bad record or folder fails the whole listing instead of being skipped. The folders may be
// absent or null, but not a value of another kind.
TEST(CloudLibraryWireTest, listingDecodesRecordsAndFolders)
{
    struct Case {
        const char* name;
        QByteArray body;
        bool decodes;
    };
    // Each failing case has a single fault. The updatedAt "x" is not one, since a text that isn't
    // a time is accepted; a number there is refused.
    const QList<Case> cases = {
        {"folders absent", R"({"library": {"documents": [)" + minimal + "]}}", true},
        {"folders null", listingWith(minimal, R"("folders": null)"), true},
        {"folder with only an id", listingWith(minimal, R"("folders": [{"id": "f"}])"), true},
        {"documents missing", R"({"library": {"folders": []}})", false},
        {"library missing", R"({"documents": []})", false},
        {"folder without id", listingWith(minimal, R"("folders": [{"name": "x"}])"), false},
        {"folders of another kind", listingWith(minimal, R"("folders": {})"), false},
        {"revision missing", listingWith(R"({"id": "d", "createdAt": "c", "updatedAt": "x"})"), false},
        {"id a number", listingWith(R"({"id": 4, "createdAt": "c", "revision": 1, "updatedAt": "x"})"), false},
        {"updatedAt a number", listingWith(R"({"id": "d", "createdAt": "c", "revision": 1, "updatedAt": 5})"), false},
        {"not JSON", "{", false},
    };
    for (const Case& c : cases) {
        const auto listing = NativeCloudLibraryCalls::listing(c.body);
        EXPECT_EQ(listing.has_value(), c.decodes) << c.name;
        if (listing) {
            EXPECT_EQ(listing->documents.size(), 1) << c.name;
        }
    }
    const auto onlyId = NativeCloudLibraryCalls::listing(listingWith(minimal, R"("folders": [{"id": "f"}])"));
    // Members the service left out are nullopt, not empty strings.
    EXPECT_EQ(onlyId->folders, (QList<CloudLibraryFolder>{{u"f"_s, std::nullopt, std::nullopt, std::nullopt}}));
}

// A time that can't be read doesn't reject the record; it becomes distantPast.
TEST(CloudLibraryWireTest, listedTimesAndOptionalMembers)
{
    struct Case {
        const char* updatedAt;
        QDateTime expected;
    };
    // The offset is taken into account: 07:06:07 at +02:00 is 05:06:07 UTC. A date without a time
    // of day counts as unreadable.
    const QList<Case> cases = {
        {"2025-03-04T05:06:07.250Z", utc("2025-03-04T05:06:07.250Z")},
        {"2025-03-04T05:06:07Z", utc("2025-03-04T05:06:07Z")},
        {"2025-03-04T07:06:07+02:00", utc("2025-03-04T05:06:07Z")},
        {"2025-03-04", CloudLibraryDocument::distantPast()},
        {"yesterday", CloudLibraryDocument::distantPast()},
        {"", CloudLibraryDocument::distantPast()},
    };
    for (const Case& c : cases) {
        const QByteArray record = R"({"id": "d", "createdAt": "c", "revision": 1, "updatedAt": ")"
            + QByteArray(c.updatedAt) + R"(", "pages": null, "words": null, "archivedAt": ""})";
        const auto listing = NativeCloudLibraryCalls::listing(listingWith(record));
        ASSERT_TRUE(listing) << c.updatedAt;
        const CloudLibraryDocument& document = listing->documents.first();
        EXPECT_EQ(document.updatedAt, c.expected) << c.updatedAt;
        // A null count decodes like an absent one and not as zero.
        EXPECT_EQ(document.pages, std::nullopt);
        EXPECT_EQ(document.words, std::nullopt);
        EXPECT_EQ(document.title, std::nullopt);
        // An empty archive time still marks the script archived: it is not shown.
        EXPECT_EQ(document.archivedAt, u""_s);
        EXPECT_TRUE(NativeCloudAPIClient::active(listing->documents).isEmpty());
    }
}

TEST(CloudLibraryWireTest, activeKeepsTheServicesOrderAmongEqualTimes)
{
    // The times "bad" decode to distantPast, so a and c are equal. So are b and d, whose texts
    // differ only in the written milliseconds.
    const auto listing = NativeCloudLibraryCalls::listing(listingWith(
        R"({"id": "a", "createdAt": "c", "revision": 1, "updatedAt": "bad"},
           {"id": "b", "createdAt": "c", "revision": 1, "updatedAt": "2025-01-01T00:00:00Z"},
           {"id": "c", "createdAt": "c", "revision": 1, "updatedAt": "bad"},
           {"id": "d", "createdAt": "c", "revision": 1, "updatedAt": "2025-01-01T00:00:00.000Z"},
           {"id": "e", "createdAt": "c", "revision": 1, "updatedAt": "2026-01-01T00:00:00Z"})"));
    ASSERT_TRUE(listing);

    QStringList order;
    for (const CloudLibraryDocument& document : NativeCloudAPIClient::active(listing->documents))
        order.append(document.id);

    // Newest first: e from 2026, then b and d from 2025, then a and c. Equal times keep the order
    // of the answer, which needs a stable sort.
    EXPECT_EQ(order, (QStringList{u"e"_s, u"b"_s, u"d"_s, u"a"_s, u"c"_s}));
    EXPECT_TRUE(NativeCloudAPIClient::active({}).isEmpty());
}

// The status decides first and the body refines it. A 409 is a name conflict unless its code says
// encryption is not set up, and a body that can't be parsed still gives the conflict.
TEST(CloudLibraryWireTest, folderWriteAnswers)
{
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        // Empty when an error is expected; refusal then chooses which of the two error types it
        // must be.
        std::optional<NativeCloudFolderWrite> outcome;
        QString failure; // for a thrown service failure
        bool refusal = false;
    };
    // For other failures the service's own error text is used if it is a string. Otherwise, as
    // with the number 7, the message is built from the status.
    const QList<Case> cases = {
        {"204 empty", 204, "", NativeCloudFolderWrite::done, {}},
        {"201 with a body", 201, R"({"folder": {}})", NativeCloudFolderWrite::done, {}},
        {"404", 404, R"({"code": "not_found"})", NativeCloudFolderWrite::notFound, {}},
        {"409 name taken", 409, R"({"code": "folder_name_taken"})", NativeCloudFolderWrite::conflict, {}},
        {"409 without code", 409, "{}", NativeCloudFolderWrite::conflict, {}},
        {"409 not JSON", 409, "<html>", NativeCloudFolderWrite::conflict, {}},
        {"409 not set up", 409, R"({"code": "encryption_not_set_up", "error": "x"})", std::nullopt, {}, true},
        {"500 with error", 500, R"({"error": "The folder store is down."})", std::nullopt,
         u"The folder store is down."_s},
        {"500 empty", 500, "", std::nullopt, u"Quirewell Cloud returned HTTP 500."_s},
        {"400 error of another kind", 400, R"({"error": 7})", std::nullopt, u"Quirewell Cloud returned HTTP 400."_s},
    };
    for (const Case& c : cases) {
        const auto answer = NativeCloudLibraryCalls::folderWriteAnswer(c.status, c.body);
        if (c.outcome) {
            ASSERT_TRUE(answer) << c.name;
            EXPECT_EQ(*answer, *c.outcome) << c.name;
            continue;
        }
        ASSERT_FALSE(answer) << c.name;
        if (c.refusal) {
            // as() gives null for an error of another type, so this check has to come before the
            // pointer is used.
            ASSERT_NE(answer.error().as<NativeCloudSyncRefusal>(), nullptr) << c.name;
            EXPECT_EQ(answer.error().as<NativeCloudSyncRefusal>()->errorDescription(),
                      u"Set up privacy for your scripts to save them to Quirewell Cloud."_s);
            continue;
        }
        const auto* failure = answer.error().as<NativeAPIFailure>();
        ASSERT_NE(failure, nullptr) << c.name;
        EXPECT_EQ(failure->error, NativeCloudError::message(c.failure)) << c.name;
        EXPECT_EQ(failure->supportCode, std::nullopt);
        // The status code appears in the message text at most; the failure's own field stays
        // empty.
        EXPECT_EQ(failure->status, std::nullopt);
    }
}

// valid() trims the ends, turns each run of white space into one space and cuts to 64 characters.
// It gives nullopt when nothing is left.
TEST(CloudLibraryWireTest, folderNames)
{
    // Eight times eight characters make 64, the last of them a space; six more make 70. The cut
    // thus falls right after a space.
    const QString seventy = u"abcdefg "_s.repeated(8) + u"abcdef"_s;
    struct Case {
        QString typed;
        std::optional<QString> valid;
    };
    // White space here includes the no-break, em and ideographic spaces and the line separator.
    // Each flag takes four UTF-16 units, so 64 flags are 256 units; cutting by units would keep
    // only 16.
    const QList<Case> cases = {
        {u"  Act   One  "_s, u"Act One"_s},
        {u"\tAct\n\nOne\r\n"_s, u"Act One"_s},
        {u"Act\u00A0\u2003One\u3000"_s, u"Act One"_s},
        {u" \t\n\u00A0\u2028"_s, std::nullopt},
        {u""_s, std::nullopt},
        {u"a"_s.repeated(70), u"a"_s.repeated(64)},
        // The 64th character is a joining space: the name ends with it.
        {seventy, seventy.left(64)},
        // User-perceived characters, not code units: 70 flags of two scalars each keep 64 flags.
        {u"\U0001F1EB\U0001F1F7"_s.repeated(70), u"\U0001F1EB\U0001F1F7"_s.repeated(64)},
    };
    // Guards the test's own data: without a space at the cut, the case would no longer show that
    // the name isn't trimmed again afterwards.
    ASSERT_TRUE(seventy.left(64).endsWith(u' '));
    for (const Case& c : cases)
        EXPECT_EQ(CloudFolderName::valid(c.typed), c.valid) << c.typed.toStdString();
    // A run mixing plain and no-break spaces still becomes one plain space.
    EXPECT_EQ(CloudFolderName::normalize(u"  a \u00A0 b  "_s), u"a b"_s);
}
