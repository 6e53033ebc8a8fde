// Opening a listed cloud script's meta with the account key.
#include "service/encryption/CloudLibraryDecryption.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEError.h"
#include "platform/JsonReader.h"
#include "service/CloudLibraryDocument.h"
#include "errors/NativeCloudError.h"
#include "service/encryption/NativeDocumentSealing.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every call builds an equal key from the same 32 bytes, so a row sealed with one call's key opens
// with another's.
CloudLibraryDecryptionKey cloudLibraryDecryptionKey()
{
    return {std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(QByteArray(32, 'k'))),
            u"user-1"_s};
}

// Builds a row as a library listing would hold it, with the wrapped key and sealed meta but not
// the sealed content. The text must parse to a JSON object, because the results are dereferenced
// unchecked.
CloudLibraryDocument listed(const char* script, qint64 revision = 6)
{
    const auto sealed =
        *NativeDocumentSealing::seal(*JsonReader::read(QByteArray(script))->as<JSONObject>(), u"doc-1"_s, revision,
                                     *cloudLibraryDecryptionKey().account, cloudLibraryDecryptionKey().userId);
    CloudLibraryDocument row;
    row.id = u"doc-1"_s;
    row.revision = revision;
    row.encVersion = 1;
    row.wrappedDek = sealed.wrappedDek;
    row.metaCt = sealed.metaCt;
    return row;
}

TEST(CloudLibraryDecryptionTest, OpensTheMetaAtTheListedRevision)
{
    const auto meta = CloudLibraryDecryption::meta(
        listed(
            R"({"meta":{"title":"Night Shift"},"stats":{"pages":97.5,"words":18250},"lineage":[{"tag":"t","revision":4}]})"),
        cloudLibraryDecryptionKey());

    ASSERT_TRUE(meta);
    // The 97.5 pages in the script come back as the whole number 98.
    EXPECT_EQ(*meta,
              (CloudLibraryDecryption::Meta{u"Night Shift"_s, 98, 18250, QList<QuirewellLineageEntry>{{u"t"_s, 4}}}));
    // A script without lineage gives no list at all, which is distinct from an empty list.
    EXPECT_EQ(CloudLibraryDecryption::meta(listed("{}"), cloudLibraryDecryptionKey())->lineage, std::nullopt);
}

TEST(CloudLibraryDecryptionTest, RowsThatDoNotOpenFail)
{
    CloudLibraryDocument moved = listed("{}");
    // Sealed at revision 6 but listed at 7. The revision is bound into the sealing, so the right
    // key alone is not enough to open the row.
    moved.revision = 7;
    CloudLibraryDocument plain = listed("{}");
    plain.metaCt.reset();
    CloudLibraryDocument garbled = listed("{}");
    garbled.wrappedDek = u"***"_s;

    EXPECT_EQ(CloudLibraryDecryption::meta(moved, cloudLibraryDecryptionKey()).error().cloudError(),
              NativeCloudError::message(u"This script couldn't be unlocked with this account's key."_s));
    EXPECT_FALSE(CloudLibraryDecryption::meta(plain, cloudLibraryDecryptionKey()));
    EXPECT_FALSE(CloudLibraryDecryption::meta(garbled, cloudLibraryDecryptionKey()));
    // The row itself is sound here; a missing account key must give an error and not a crash.
    EXPECT_FALSE(CloudLibraryDecryption::meta(listed("{}"), {nullptr, u"user-1"_s}));
}

} // namespace
