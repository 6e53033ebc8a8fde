// The save, export, script-note and Script Assist items for each kind of focused script.
#include "app/ExportMenuItems.h"
#include "app/MoveScriptMenuItem.h"
#include "app/SaveMenuItems.h"
#include "app/ScriptAssistMenuItem.h"
#include "app/ScriptNoteMenuItem.h"
#include "cloud/sync/CloudScriptStorage.h"

#include "ScriptFixtures.h"

#include <gtest/gtest.h>

namespace {

// The items as one line: titles in order, " (off)" after a disabled one.
QString line(const QList<QuirewellMenuItem>& items)
{
    QStringList titles;
    for (const QuirewellMenuItem& item : items)
        titles << item.title + (item.enabled ? QString() : QStringLiteral(" (off)"));
    return titles.join(QStringLiteral(" · "));
}

// The two lists grow together: calls[i] names the command that was run on scripts[i]. Scripts are
// kept as addresses, to be compared for identity.
struct Recorded {
    QStringList calls;
    QList<ScreenplayDocument*> scripts;

    std::function<void(ScreenplayDocument&)> recorder(const QString& name)
    {
        // The callback holds a pointer to this record and its own copy of the name, so the record
        // must outlive every command made from it.
        return [this, name](ScreenplayDocument& script) {
            calls << name;
            scripts << &script;
        };
    }
};

// One row of the table: the focused script, the account state, and the expected line of each menu
// group. The texts are UTF-8 because of "…" and "·", so they are compared through
// QString::fromUtf8.
struct Case {
    const char* name;
    std::optional<ScriptKind> kind; // none: no script window in front
    bool signedIn;
    const char* save;
    const char* exports;
    const char* scriptNote;
    const char* scriptAssist;
};

class ScriptMenuItemsTest : public ::testing::Test {
protected:
    // The inner pair is the move item's commands, on first and off second. Each call builds new
    // callbacks, yet all of them write to the same record.
    SaveMenuItems::Commands saveCommands()
    {
        return {recorded.recorder(QStringLiteral("earlierVersions")),
                {recorded.recorder(QStringLiteral("turnOn")), recorded.recorder(QStringLiteral("turnOff"))}};
    }
    ExportMenuItems::Commands exportCommands()
    {
        return {recorded.recorder(QStringLiteral("pdf")), recorded.recorder(QStringLiteral("fdx")),
                recorded.recorder(QStringLiteral("fountain"))};
    }

    Recorded recorded;
};

} // namespace

TEST_F(ScriptMenuItemsTest, followTheFocusedScript)
{
    // The move item depends on both columns. A local script has it when signed in, a cloud script
    // has it even when signed out, a shared script never has it, and without a script it shows
    // disabled when signed in. Read-only sharing turns off Save, earlier versions and the two
    // editing items but leaves Save As and the exports; blocking turns off everything. A script
    // frozen for its first share loses just ScriptNote and Script Assist.
    const QList<Case> cases = {
        {"no script, signed out", std::nullopt, false, "Save · Save As… · Browse Earlier Versions…",
         "Export as PDF… · Export as Final Draft… · Export as Fountain…", "ScriptNote", "Script Assist…"},
        {"no script, signed in", std::nullopt, true,
         "Save · Save As… · Move to Quirewell Cloud… (off) · Browse Earlier Versions…",
         "Export as PDF… · Export as Final Draft… · Export as Fountain…", "ScriptNote", "Script Assist…"},
        {"local, signed out", ScriptKind::Local, false, "Save · Save As… · Browse Earlier Versions…",
         "Export as PDF… · Export as Final Draft… · Export as Fountain…", "ScriptNote", "Script Assist…"},
        {"local, signed in", ScriptKind::Local, true,
         "Save · Save As… · Move to Quirewell Cloud… · Browse Earlier Versions…",
         "Export as PDF… · Export as Final Draft… · Export as Fountain…", "ScriptNote", "Script Assist…"},
        {"cloud, signed out", ScriptKind::Cloud, false,
         "Save · Save As… · Move to This Computer… · Browse Earlier Versions…",
         "Export as PDF… · Export as Final Draft… · Export as Fountain…", "ScriptNote", "Script Assist…"},
        {"shared, editable", ScriptKind::SharedEditable, true, "Save (off) · Save As… · Browse Earlier Versions… (off)",
         "Export as PDF… · Export as Final Draft… · Export as Fountain…", "ScriptNote", "Script Assist…"},
        {"shared, read only", ScriptKind::SharedRead, true, "Save (off) · Save As… · Browse Earlier Versions… (off)",
         "Export as PDF… · Export as Final Draft… · Export as Fountain…", "ScriptNote (off)", "Script Assist… (off)"},
        {"shared, blocking", ScriptKind::SharedBlocking, true,
         "Save (off) · Save As… (off) · Browse Earlier Versions… (off)",
         "Export as PDF… (off) · Export as Final Draft… (off) · Export as Fountain… (off)", "ScriptNote (off)",
         "Script Assist… (off)"},
        {"frozen for its first share", ScriptKind::Frozen, false, "Save · Save As… · Browse Earlier Versions…",
         "Export as PDF… · Export as Final Draft… · Export as Fountain…", "ScriptNote (off)", "Script Assist… (off)"},
    };

    for (const Case& c : cases) {
        // Stays null for the rows without a kind, which is how the items are told that no script
        // is in front. A new document for each row keeps one kind's storage or freeze from
        // reaching the next.
        std::unique_ptr<ScreenplayDocument> script;
        if (c.kind) {
            script = std::make_unique<ScreenplayDocument>(ScreenplayDocumentServices{});
            makeKind(*script, *c.kind);
        }

        EXPECT_EQ(line(SaveMenuItems(script.get(), c.signedIn, saveCommands()).content()), QString::fromUtf8(c.save))
            << c.name;
        EXPECT_EQ(line(ExportMenuItems(script.get(), exportCommands()).content()), QString::fromUtf8(c.exports))
            << c.name;
        EXPECT_EQ(line(ScriptNoteMenuItem(script.get()).content()), QString::fromUtf8(c.scriptNote)) << c.name;
        EXPECT_EQ(line(ScriptAssistMenuItem(script.get(), nullptr).content()), QString::fromUtf8(c.scriptAssist))
            << c.name;
    }
}

// The same local, signed-in script as in the table, but with empty commands. Items that need a
// callback turn off, while Save and Save As stay on because they don't depend on one.
TEST_F(ScriptMenuItemsTest, itemsWithoutTheirSubsystemAreDisabled)
{
    ScreenplayDocument script{ScreenplayDocumentServices{}};

    EXPECT_EQ(line(SaveMenuItems(&script, true, {}).content()),
              "Save · Save As… · Move to Quirewell Cloud… (off) · Browse Earlier Versions… (off)");
    EXPECT_EQ(line(ExportMenuItems(&script, {}).content()),
              "Export as PDF… (off) · Export as Final Draft… (off) · Export as Fountain… (off)");
}

TEST_F(ScriptMenuItemsTest, theMoveItemActsOnTheScriptItWasBuiltFor)
{
    ScreenplayDocument local{ScreenplayDocumentServices{}};
    ScreenplayDocument cloud{ScreenplayDocumentServices{}};
    cloud.setStorage(std::make_unique<CloudScriptStorage>(cloud.storageHost()));

    // first() needs a non-empty list. A local script has a move item here because the account is
    // signed in; the cloud script on the next line has one without that.
    MoveScriptMenuItem(&local, true, saveCommands().move).content().first().action();
    MoveScriptMenuItem(&cloud, false, saveCommands().move).content().first().action();

    EXPECT_EQ(recorded.calls, (QStringList{"turnOn", "turnOff"}));
    EXPECT_EQ(recorded.scripts, (QList<ScreenplayDocument*>{&local, &cloud}));
    // Local and signed out: there is nowhere to move the script, so the list is empty rather than
    // holding a disabled item.
    EXPECT_TRUE(MoveScriptMenuItem(&local, false, saveCommands().move).content().isEmpty());
}

TEST_F(ScriptMenuItemsTest, saveSealsACloudScriptAndLeavesASharedOneAlone)
{
    ScreenplayDocument cloud{ScreenplayDocumentServices{}};
    auto binding = std::make_shared<SealRecorder>();
    // The binding is shared with the storage, so the test can read the seal count after the save.
    cloud.setStorage(std::make_unique<CloudScriptStorage>(cloud.storageHost(), binding));
    // Gives the cloud script an unsaved change before it is saved.
    cloud.updateChangeCount(ScreenplayDocument::ChangeKind::Done);
    ScreenplayDocument shared{ScreenplayDocumentServices{}};
    makeKind(shared, ScriptKind::SharedEditable);

    SaveMenuItems::save(cloud);
    SaveMenuItems::save(shared);

    // The recorder answers each submit with false straight away, and still no save may be left
    // pending. The shared script must not have started one at all.
    EXPECT_EQ(binding->seals, 1);
    EXPECT_EQ(cloud.pendingSaveCount(), 0);
    EXPECT_EQ(shared.pendingSaveCount(), 0);
}

// Unlike the move item, the export and earlier-versions items look up the script when they are
// chosen. Focus can change between building a menu and using it, and the command has to follow the
// key window.
TEST_F(ScriptMenuItemsTest, itemActionsRunOnTheKeyWindowsScript)
{
    WindowedScripts windows;
    ScreenplayDocumentWindow* first = windows.open(QStringLiteral("First"));
    ScreenplayDocumentWindow* second = windows.open(QStringLiteral("Second"));
    // Without a second window that is really active, the lookup would have nothing definite to
    // find, so the test stops here if activation fails.
    ASSERT_TRUE(WindowedScripts::makeKey(second));

    // Built while the first script was focused, chosen while the second is key.
    ExportMenuItems(first->document(), exportCommands()).content().first().action();
    // last() is Browse Earlier Versions, which closes the save group whether or not a move item
    // comes before it.
    SaveMenuItems(first->document(), false, saveCommands()).content().last().action();

    EXPECT_EQ(recorded.calls, (QStringList{"pdf", "earlierVersions"}));
    // Both entries are the second script, although both items were built with the first.
    EXPECT_EQ(recorded.scripts, (QList<ScreenplayDocument*>{second->document(), second->document()}));
}
