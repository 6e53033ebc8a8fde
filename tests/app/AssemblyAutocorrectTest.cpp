// The application as main assembles it: a script window corrects a finished word with the writer's
// autocorrect list, and stops once the writer turns "replace text as you type" off.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellApp.h"
#include "app/QuirewellAssembly.h"
#include "document/ScreenplayDocument.h"
#include "editor/AutocorrectPreferences.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayTextView.h"
#include "support/TestPaths.h"
#include "window/ScreenplayDocumentWindow.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Types into a new script window and reads the result from the document's model rather than the
// text view, so the correction must have reached the script itself. Both halves type into the same
// line, so the second expectation still contains the first half's corrected word.
TEST(AssemblyAutocorrectTest, AScriptWindowCorrectsWithTheWritersListUntilTheSwitchIsOff)
{
    ApplicationAssembly assembly({});
    QuirewellApp& app = assembly.launch();
    ScreenplayDocumentWindow* window = AppTest::newScriptWindow(app);
    ASSERT_TRUE(window);
    ScreenplayDocument* document = window->document();
    ScreenplayTextView* text = window->editor()->textView();
    // Each pass overwrites the string, so the last element wins; a script without elements gives
    // an empty string.
    const auto lastLine = [&] {
        QString line;
        for (const ScreenplayElement& element : document->model().elements)
            line = element.typeName() + u": "_s + element.text();
        return line;
    };

    text->setSelectedRange({0, 0});
    QTest::keyClicks(text, u"INT. LIGHTHOUSE - NIGHT"_s);
    QTest::keyClick(text, Qt::Key_Return);
    // The space after "teh" finishes the word and brings the correction before "lamp" is typed.
    QTest::keyClicks(text, u"He saw teh lamp"_s);
    EXPECT_EQ(lastLine(), u"action: He saw the lamp"_s) << "the finished word is corrected";

    // Switched while the window is open, so the change must take effect without reopening it.
    app.assembly().autocorrectPreferences().setReplaceTextAsYouType(false);
    QTest::keyClicks(text, u" and teh sea"_s);
    EXPECT_EQ(lastLine(), u"action: He saw the lamp and teh sea"_s) << "with the switch off the word stays";

    const QString pictures = QwTest::artifactDir() + u"/app"_s;
    // Saving an image does not create missing folders.
    QDir().mkpath(pictures);
    window->grab().save(pictures + u"/autocorrect-in-a-script-window.png"_s);
}
