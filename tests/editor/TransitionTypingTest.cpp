// A listed transition typed at the end of an action turns it into that transition and opens a scene
// heading after it, by the script's own Script Assist list, or the default list when the script keeps none.
#include "EditorTestSupport.h"

#include "editor/ScreenplayTextView.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using EditorTest::describe;
using EditorTest::elements;
using EditorTest::Harness;

TEST(TransitionTyping, FollowsTheScriptsListOrTheDefaultOne)
{
    ScriptAssistSettings withoutList = ScriptAssistSettings::defaults();
    withoutList.lists.remove(u"transitions"_s);
    ScriptAssistSettings ownList = ScriptAssistSettings::defaults();
    ownList.setItems({u"wipe to:"_s}, ScriptAssistListKind::Transitions);

    struct Case {
        const char* what;
        ScriptAssistSettings settings;
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        {"no list of its own: the defaults", withoutList, "cut   to:", "transition: CUT TO:\nscene: "},
        {"the default list", withoutList, "fade out.", "transition: FADE OUT.\nscene: "},
        {"its own list", ownList, "Wipe to:", "transition: WIPE TO:\nscene: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness editor(elements({{"action", ""}}));
        editor.view().setScriptAssistSettings(c.settings);
        editor.caretAtEnd();
        editor.type(QString::fromUtf8(c.typed));
        editor.settle();
        EXPECT_EQ(describe(editor.document.elements()).toStdString(), std::string(c.expected));
    }
}

// After dialogue, Return opens an action and Tab makes it an empty cue that shows the next speaker as
// Script Assist's guess; Tab there takes the guess. A transition is still one step away by typing it, or
// by Shift-Tab twice from the action.
TEST(TransitionTyping, TheWaysToATransitionBelowDialogue)
{
    struct Case {
        const char* what;
        QList<Qt::Key> keys;
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        {"Tab, then the transition typed in the cue", {Qt::Key_Tab}, "cut to:", "transition: CUT TO:"},
        {"Shift-Tab twice", {Qt::Key_Backtab, Qt::Key_Backtab}, "cut to:", "transition: CUT TO:"},
        {"typed in the action", {}, "cut to:", "transition: CUT TO:\nscene: "},
        {"Tab, Tab takes the guessed name", {Qt::Key_Tab, Qt::Key_Tab}, "", "character: MARA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness editor(
            elements({{"character", "MARA"}, {"dialogue", "Hi."}, {"character", "NED"}, {"dialogue", "Yo."}}));
        editor.caretAtEnd();
        editor.key(Qt::Key_Return);
        for (Qt::Key key : c.keys)
            editor.key(key);
        editor.type(QString::fromUtf8(c.typed));
        editor.settle();
        const QString all = describe(editor.document.elements());
        EXPECT_EQ(all.mid(all.indexOf(u"dialogue: Yo.\n"_s) + 14).toStdString(), std::string(c.expected));
    }
}
