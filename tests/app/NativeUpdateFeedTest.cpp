// The signed update feed as outside input: the signature is checked before anything is read, and the
// signed JSON is read strictly.
#include "app/NativeUpdateFeed.h"
#include "platform/Base64.h"

#include "UpdateFeedServer.h"

#include <gtest/gtest.h>

namespace {

using Kind = NativeUpdateFeed::Error::Kind;

// The file name at the end of this address carries the version, so the name read back can be
// checked against the URL alone.
const QUrl packageURL(QStringLiteral("https://updates.example.test/quirewell-1.2.0.deb"));

// The key gives its public half as Base64 text, while NativeUpdateFeed::open takes the decoded
// bytes.
QByteArray publicKey(const UpdateSigningKey& key)
{
    return *Base64::decode(key.publicKeyText());
}

TEST(NativeUpdateFeedTest, aSignedFeedReadsWhole)
{
    const UpdateSigningKey key;
    const QByteArray package = "package bytes";
    // feedJson writes the body, signing the package with the same key, and signedFeed then signs
    // that body. Two signatures are in play: one over the feed's text, one over the package inside
    // it.
    const auto feed =
        NativeUpdateFeed::open(key.signedFeed(feedJson("1.2.0", packageURL, package, key, "Faster.")), publicKey(key));
    ASSERT_TRUE(feed) << feed.error().detail.toStdString();
    EXPECT_EQ(feed->version, QStringLiteral("1.2.0"));
    EXPECT_EQ(feed->packageURL, packageURL);
    // The package object has no field for a name, and an extra key in it is refused, so the name
    // has to come from the last path segment of the URL.
    EXPECT_EQ(feed->packageName, QStringLiteral("quirewell-1.2.0.deb"));
    EXPECT_EQ(feed->packageLength, package.size());
    // Comparing with a second call to sign relies on the key giving the same signature for the
    // same bytes.
    EXPECT_EQ(feed->packageSignature, key.sign(package));
    EXPECT_EQ(feed->notes, QStringLiteral("Faster."));
}

TEST(NativeUpdateFeedTest, theSignatureDecidesBeforeAnythingIsRead)
{
    const UpdateSigningKey key;
    const UpdateSigningKey otherKey;
    const QByteArray json = feedJson("1.2.0", packageURL, "p", key);
    QByteArray tampered = key.signedFeed(json);
    // Base64 has no dots, so this replacement cannot touch the signature line: only the signed
    // body changes, and the old signature no longer matches it.
    tampered.replace("1.2.0", "9.2.0");
    QByteArray notJson = key.signedFeed("not json at all");
    // A signed document is one line of Base64, a newline, then the JSON. A 64-byte signature
    // encodes to 88 characters, so index 88 is the newline that the CR LF case replaces. The
    // oversized case pads the JSON with spaces and signs the result: its signature matches and it
    // is still valid JSON, so size alone gets it refused, with the kind signature. Only the last
    // case passes the signature check, which is why it alone expects format.
    const struct {
        const char* name;
        QByteArray document;
        QByteArray key;
        Kind expected;
    } cases[] = {
        {"signed by another key", otherKey.signedFeed(json), publicKey(key), Kind::signature},
        {"body changed after signing", tampered, publicKey(key), Kind::signature},
        {"no signature line", json, publicKey(key), Kind::signature},
        {"empty", QByteArray(), publicKey(key), Kind::signature},
        {"signature line with CR LF", key.signedFeed(json).replace(88, 1, "\r\n"), publicKey(key), Kind::signature},
        {"signature of the wrong length", "AAAA\n" + json, publicKey(key), Kind::signature},
        {"no key configured", key.signedFeed(json), QByteArray(), Kind::signature},
        {"larger than the cap", key.signedFeed(json + QByteArray(NativeUpdateFeed::maxFeedSize, ' ')), publicKey(key),
         Kind::signature},
        {"signed, but not JSON", notJson, publicKey(key), Kind::format},
    };
    for (const auto& c : cases) {
        const auto feed = NativeUpdateFeed::open(c.document, c.key);
        // This stops the test rather than going on, because error() on the next line is meaningful
        // only for a refused document.
        ASSERT_FALSE(feed) << c.name;
        EXPECT_EQ(feed.error().kind, c.expected) << c.name;
    }
}

TEST(NativeUpdateFeedTest, theSignedJsonIsReadStrictly)
{
    // Sixty-four equal bytes have the length of a signature but sign nothing. readSigned takes no
    // key and accepts them, so at this stage only the form of the package signature counts;
    // matching it to the package is a separate step.
    const QByteArray signature = Base64::encode(QByteArray(64, 'x')).toLatin1();
    // The package goes in as raw JSON and the version as quoted text. Whatever is passed as extra
    // must begin with its own comma, since it lands straight after the package object.
    const auto feed = [&](const QByteArray& version, const QByteArray& package,
                          const QByteArray& extra = {}) -> QByteArray {
        return "{\"format\": 1, \"version\": \"" + version + "\", \"package\": " + package + extra + "}";
    };
    // A null sig means "use the well-formed one", so a case that passes only a URL differs from
    // the good package in the URL alone.
    const auto package = [&](const QByteArray& url, const QByteArray& length = "10",
                             const QByteArray& sig = {}) -> QByteArray {
        return "{\"url\": \"" + url + "\", \"length\": " + length + ", \"signature\": \""
            + (sig.isNull() ? signature : sig) + "\"}";
    };
    const QByteArray good = package("https://u.example.test/q-1.2.0.deb");
    // These two must be accepted first; otherwise the refusals below could come from a mistake in
    // the helpers. Together they also show that notes may be left out or be empty.
    ASSERT_TRUE(NativeUpdateFeed::readSigned(feed("1.2.0", good)));
    ASSERT_TRUE(NativeUpdateFeed::readSigned(feed("1.2.0", good, ", \"notes\": \"\"")));

    // Most cases change one thing in the accepted feed. The escaped slash decodes to "../q.deb", a
    // name that would leave the download folder. The length 536870913 is one more than 2 to the
    // power 29. "AAAA" is valid Base64 but decodes to only three bytes. The extra package key is
    // put in by replacing "{", which occurs once in the good package.
    const struct {
        const char* name;
        QByteArray json;
    } refused[] = {
        {"unknown key", feed("1.2.0", good, ", \"install\": true")},
        {"other format", QByteArray(feed("1.2.0", good)).replace("\"format\": 1", "\"format\": 2")},
        {"format as text", QByteArray(feed("1.2.0", good)).replace("\"format\": 1", "\"format\": \"1\"")},
        {"version with letters", feed("1.2.0-beta", good)},
        {"version with five numbers", feed("1.2.3.4.5", good)},
        {"version number of ten digits", feed("1234567890", good)},
        {"empty version", feed("", good)},
        {"version ending in a dot", feed("1.2.", good)},
        {"http package", feed("1.2.0", package("http://u.example.test/q.deb"))},
        {"package scheme in capitals", feed("1.2.0", package("HTTPS://u.example.test/q.deb"))},
        {"package address with a password", feed("1.2.0", package("https://a:b@u.example.test/q.deb"))},
        {"package without a file name", feed("1.2.0", package("https://u.example.test/"))},
        {"package name with an escaped slash", feed("1.2.0", package("https://u.example.test/..%2Fq.deb"))},
        {"package name starting with a dot", feed("1.2.0", package("https://u.example.test/.q"))},
        {"package name with a space", feed("1.2.0", package("https://u.example.test/q%20q.deb"))},
        {"length zero", feed("1.2.0", package("https://u.example.test/q.deb", "0"))},
        {"length fractional", feed("1.2.0", package("https://u.example.test/q.deb", "10.5"))},
        {"length past the cap", feed("1.2.0", package("https://u.example.test/q.deb", "536870913"))},
        {"package signature too short", feed("1.2.0", package("https://u.example.test/q.deb", "10", "AAAA"))},
        {"package signature not Base64", feed("1.2.0", package("https://u.example.test/q.deb", "10", "!!"))},
        {"package with an extra key", feed("1.2.0", QByteArray(good).replace("{", "{\"run\": 1, "))},
        {"notes not a text", feed("1.2.0", good, ", \"notes\": 3")},
        {"notes past the cap",
         feed("1.2.0", good, ", \"notes\": \"" + QByteArray(NativeUpdateFeed::maxNotesLength + 1, 'n') + "\"")},
        {"nested too deep", feed("1.2.0", good, ", \"notes\": [[[1]]]")},
        {"an array", "[1]"},
        {"trailing bytes", feed("1.2.0", good) + "x"},
    };
    for (const auto& c : refused) {
        const auto read = NativeUpdateFeed::readSigned(c.json);
        EXPECT_FALSE(read) << c.name;
        // A case that is wrongly accepted has no error to look at, so the kind is read only after
        // a refusal, and the remaining cases still run.
        if (!read) {
            EXPECT_EQ(read.error().kind, Kind::format) << c.name;
        }
    }
}

TEST(NativeUpdateFeedTest, versionsCompareNumberByNumber)
{
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"1.2.0", "1.2.0", 0}, {"1.2", "1.2.0", 0},     {"1.10.0", "1.9.9", 1}, {"0.1.0", "0.1.1", -1},
        {"2", "1.99.99", 1},   {"1.0.0.1", "1.0.0", 1}, {"010", "9", 1},        {"999999999", "999999998", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NativeUpdateFeed::compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.expected)
            << c.a << " vs " << c.b;
        // Swapping the two versions must flip the sign exactly, so the result has to be -1, 0 or 1
        // and not just any negative or positive number.
        EXPECT_EQ(NativeUpdateFeed::compareVersions(QString::fromLatin1(c.b), QString::fromLatin1(c.a)), -c.expected)
            << c.b << " vs " << c.a;
    }
}

} // namespace
