// What the version store keeps of a script while the writer types, by where the script lives: a private
// cloud script is sealed everywhere else on this computer, so a store with no sealing keeps no
// "whileWriting" version of it (tests/cloud/stores/SealedScriptCopiesTest keeps it sealed).
#include "RecoveryTestSupport.h"

#include "cloud/sync/CloudScriptStorage.h"
#include "document/ScreenplayDocument.h"
#include "layout/ScreenplayMeasure.h"
#include "recovery/RecoveryRecorders.h"
#include "recovery/ScreenplayRecoveryStore.h"
#include "recovery/ScreenplayVersionStore.h"
#include "support/ManualClock.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

using RecoveryTest::script;
using RecoveryTest::utc;

namespace {

struct Case {
    const char* name;
    NativeScriptStorage storage;
    QStringList kinds; // the versions kept after typing
};

class CloudScriptVersionsTest : public ::testing::TestWithParam<Case> {};

TEST_P(CloudScriptVersionsTest, TypingKeepsAWhileWritingVersionOnlyOfAScriptNotSealedElsewhere)
{
    QTemporaryDir folder;
    const ScreenplayStores stores = ScreenplayStores::inFolder(folder.path());
    const auto clock = std::make_shared<ManualClock>(utc("2026-03-01T10:00:00Z"));
    ScreenplayDocumentServices services;
    services.measure = ScriptMeasure{ScreenplayMeasure()};
    services.clock = clock;
    services.stores = RecoveryRecorders::documentStores(stores, clock);
    ScreenplayDocument document(services);
    document.setInitialModel(script(u"script-1"_s, u"Before."_s));
    if (GetParam().storage == NativeScriptStorage::Cloud)
        document.setStorage(std::make_unique<CloudScriptStorage>(document.storageHost()));
    QList<ScreenplayElement> elements = document.model().elements;
    elements[1].setText(u"A secret typed."_s);
    document.replaceElements(elements);
    clock->advance(2); // the recovery copy, and with it the while-writing version
    stores.versions->flush();
    stores.recovery->flush();

    QStringList kinds;
    for (const ScreenplayVersion& version : stores.versions->versions(u"script-1"_s))
        kinds.append(ScreenplayVersion::rawValue(version.kind));
    EXPECT_EQ(kinds.join(u", "_s).toStdString(), GetParam().kinds.join(u", "_s).toStdString());
}

INSTANTIATE_TEST_SUITE_P(ByStorage, CloudScriptVersionsTest,
                         testing::Values(Case{"untitled", NativeScriptStorage::ThisComputer, {u"whileWriting"_s}},
                                         Case{"cloud", NativeScriptStorage::Cloud, {}}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
