// The cloud library's listing record and the choice of the scripts it shows.
#include "CollaborationJson.h"
#include "service/CloudLibraryDocument.h"
#include "service/NativeCloudAPIClient.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using collab_test::json;

namespace {

// A plaintext script as it is listed, without archivedAt or folderId, so that the absent case of
// both can be checked.
const std::string listed = R"({"createdAt":"2026-01-02T03:04:05Z","id":"doc-1","revision":7,
    "updatedAt":"2026-03-04T05:06:07.250Z","title":"Pilot","pages":12,"words":3400})";

// The parsed value is held in a local because the reader takes a pointer, which has to stay valid
// during the call.
std::optional<CloudLibraryDocument> read(const std::string& text)
{
    const JSONValue value = json(text);
    return CloudLibraryDocument::read(&value);
}

// Sets just the fields that choosing and sorting look at. With no third argument archivedAt has no
// value, whereas an empty string is a value and counts as archived.
CloudLibraryDocument document(const QString& id, const QString& updatedAt, std::optional<QString> archivedAt = {})
{
    CloudLibraryDocument d;
    d.id = id;
    d.updatedAt = CloudLibraryDocument::updatedAtFrom(updatedAt);
    d.archivedAt = std::move(archivedAt);
    return d;
}

// Keeps the order of the list, so comparing the ids checks the sorting too.
QStringList ids(const QList<CloudLibraryDocument>& documents)
{
    QStringList result;
    for (const CloudLibraryDocument& d : documents)
        result.append(d.id);
    return result;
}

} // namespace

TEST(CloudLibraryDocument, ReadsAListedScript)
{
    const std::optional<CloudLibraryDocument> d = read(listed);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->id, u"doc-1"_s);
    EXPECT_EQ(d->createdAt, u"2026-01-02T03:04:05Z"_s);
    EXPECT_EQ(d->revision, 7);
    EXPECT_EQ(d->title, u"Pilot"_s);
    EXPECT_EQ(d->pages, 12);
    EXPECT_EQ(d->words, 3400);
    EXPECT_FALSE(d->archivedAt);
    EXPECT_FALSE(d->folderId);
    // The fraction .250 must arrive as 250 milliseconds.
    EXPECT_EQ(d->updatedAt, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 250), Qt::UTC));

    // "x" is no time at all, yet the script is still read: unreadable times do not refuse a
    // record. A null "pages" or "words" counts as absent.
    const std::optional<CloudLibraryDocument> sealed =
        read(R"({"createdAt":"x","id":"d","revision":1,"updatedAt":"x","pages":null,"words":null,
                 "encVersion":2,"wrappedDek":"k","metaCt":"m","folderId":"f"})");
    ASSERT_TRUE(sealed);
    EXPECT_FALSE(sealed->pages);
    EXPECT_FALSE(sealed->words);
    EXPECT_FALSE(sealed->title);
    EXPECT_EQ(sealed->encVersion, 2);
    EXPECT_EQ(sealed->folderId, u"f"_s);
}

TEST(CloudLibraryDocument, RefusesMissingAndWronglyTypedKeys)
{
    // In order: no revision, a numeric id, no createdAt, no updatedAt, a fractional revision,
    // pages as text, archivedAt as a boolean, and an array in place of the object. The optional
    // keys may be missing, but a wrong type in one of them refuses the whole record.
    for (const char* text :
         {R"({"createdAt":"x","id":"d","updatedAt":"x"})", R"({"createdAt":"x","id":5,"revision":1,"updatedAt":"x"})",
          R"({"id":"d","revision":1,"updatedAt":"x"})", R"({"createdAt":"x","id":"d","revision":1})",
          R"({"createdAt":"x","id":"d","revision":1.5,"updatedAt":"x"})",
          R"({"createdAt":"x","id":"d","revision":1,"updatedAt":"x","pages":"12"})",
          R"({"createdAt":"x","id":"d","revision":1,"updatedAt":"x","archivedAt":false})", R"([])"})
        EXPECT_FALSE(read(text)) << text;
}

TEST(CloudLibraryDocument, UpdateTimesThatReadAsNoInternetDateTimeAreTheDistantPast)
{
    const QDateTime instant(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    struct Case {
        QString text;
        QDateTime expected;
    };
    // The first three are one instant: 07:06:07 at +02:00 is 05:06:07 in UTC. The others lack a
    // time of day, lack a zone, are not a date, or name month 13, and all of them fall back to the
    // same value.
    for (const Case& c :
         {Case{u"2026-03-04T05:06:07Z"_s, instant}, Case{u"2026-03-04T05:06:07.000Z"_s, instant},
          Case{u"2026-03-04T07:06:07+02:00"_s, instant}, Case{u"2026-03-04"_s, CloudLibraryDocument::distantPast()},
          Case{u"2026-03-04T05:06:07"_s, CloudLibraryDocument::distantPast()},
          Case{u"yesterday"_s, CloudLibraryDocument::distantPast()},
          Case{u"2026-13-40T05:06:07Z"_s, CloudLibraryDocument::distantPast()}})
        EXPECT_EQ(CloudLibraryDocument::updatedAtFrom(c.text), c.expected) << c.text.toStdString();
}

TEST(CloudLibraryDocument, ActiveScriptsAreTheUnarchivedOnesLatestFirstInAStableOrder)
{
    const QString same = u"2026-02-01T00:00:00Z"_s;
    // The archived script has the latest time, 2027, so it would come first if it were not left
    // out, and its archivedAt is an empty string. The scripts a, b and c share one time and are
    // spread through the list; they must keep that order. The unreadable time counts as the
    // distant past and so sorts behind even 2025.
    const QList<CloudLibraryDocument> listing = {document(u"old"_s, u"2025-01-01T00:00:00Z"_s),
                                                 document(u"a"_s, same),
                                                 document(u"archived"_s, u"2027-01-01T00:00:00Z"_s, u""_s),
                                                 document(u"unreadable"_s, u"soon"_s),
                                                 document(u"b"_s, same),
                                                 document(u"new"_s, u"2026-06-01T00:00:00.5Z"_s),
                                                 document(u"c"_s, same)};
    EXPECT_EQ(ids(NativeCloudAPIClient::active(listing)),
              (QStringList{u"new"_s, u"a"_s, u"b"_s, u"c"_s, u"old"_s, u"unreadable"_s}));
    EXPECT_EQ(listing.size(), 7);
    EXPECT_TRUE(NativeCloudAPIClient::active({}).isEmpty());
}
