// The fixed labels are shared with every other client of the service: their lengths and forms are pinned.
#include "crypto/E2EELabels.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace {

// Pins the lengths of the shared labels, spells some out in full, and checks the form of those
// used for derivation. A changed label would derive a different key or binding, so data sealed by
// other clients would no longer open.
TEST(E2EELabelsTest, LengthsArePinned)
{
    EXPECT_EQ(E2EELabels::bindingPrefix.size(), 13u);
    EXPECT_EQ(E2EELabels::accountCheck.size(), 12u);
    EXPECT_EQ(E2EELabels::lineage.size(), 19u);
    EXPECT_EQ(E2EELabels::folderIndex.size(), 15u);
    EXPECT_EQ(E2EELabels::noteId.size(), 19u);
    EXPECT_EQ(E2EELabels::analysisNotes.size(), 17u);
    EXPECT_EQ(E2EELabels::analysisNotes, "analysis-notes/v1");
    EXPECT_EQ(E2EELabels::dekWrap.size(), 11u);
    EXPECT_EQ(E2EELabels::dekWrap, "dek-wrap/v1");
    EXPECT_EQ(E2EELabels::folderName.size(), 14u);
    EXPECT_EQ(E2EELabels::lineagePrefix.size(), 21u);
    EXPECT_EQ(E2EELabels::identityKeyWrap.size(), 20u);
    EXPECT_EQ(E2EELabels::memberKeyWrap.size(), 13u);
    EXPECT_EQ(E2EELabels::recoveryWrap.size(), 15u);
    EXPECT_EQ(E2EELabels::recoveryWrap, "recovery-kek/v1");
    EXPECT_EQ(E2EELabels::passkeyWrap.size(), 19u);
    EXPECT_EQ(E2EELabels::pairing.size(), 7u);
    // The 13 characters pinned for bindingPrefix and the prefix test below together fix it as
    // "quirewell:v1:". The remaining "lineage:" adds 8, giving 21.
    EXPECT_EQ(E2EELabels::lineagePrefix, "quirewell:v1:lineage:");
    EXPECT_TRUE(E2EELabels::lineagePrefix.starts_with(E2EELabels::bindingPrefix));
}

// The two prefixes are left out, because they follow the colon form instead.
TEST(E2EELabelsTest, DerivationLabelsArePurposeSlashVersionAndDistinct)
{
    // One label per line, so labels added side by side merge without a fight.
    const std::string_view all[] = {
        E2EELabels::accountCheck,  E2EELabels::lineage,         E2EELabels::folderIndex,   E2EELabels::noteId,
        E2EELabels::analysisNotes, E2EELabels::identityKeyWrap, E2EELabels::memberKeyWrap, E2EELabels::recoveryWrap,
        E2EELabels::passkeyWrap,   E2EELabels::pairing,         E2EELabels::dekWrap,       E2EELabels::folderName,
    };
    // A set drops duplicates, so two equal labels would make it smaller than the array.
    const std::set<std::string_view> labels(std::begin(all), std::end(all));

    EXPECT_EQ(labels.size(), std::size(all));
    for (const std::string_view label : labels) {
        EXPECT_TRUE(label.ends_with("/v1")) << label;
        // A colon is not allowed here, which keeps these labels distinct from the binding
        // prefixes.
        for (const char c : label)
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '/') << label;
    }
}

} // namespace
