// What the finishing step counts as still readable in the cloud library.
#include "service/encryption/NativeEncryptionMigration.h"
#include "service/encryption/NativeMigrationAPI.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(NativeEncryptionMigrationTest, ReadableCountsWhatIsNotEncrypted)
{
    NativeMigrationLibrary library;
    // d1 is marked true and drops out, which leaves d2 and d3; of the folders only f1 is unmarked,
    // so the counts are 2 and 1.
    library.documents = {{u"d1"_s, true, {}}, {u"d2"_s, false, u"f1"_s}, {u"d3"_s, false, {}}};
    library.folders = {{u"f1"_s, u"Act One"_s, false, {}}, {u"f2"_s, {}, true, u"ct"_s}};

    EXPECT_EQ(NativeEncryptionMigration::readable(library), (NativeEncryptionMigration::Readable{2, 1}));
    // An empty library counts as nothing readable, not as a failure.
    EXPECT_EQ(NativeEncryptionMigration::readable({}), (NativeEncryptionMigration::Readable{0, 0}));
}

} // namespace
