// A script window and its navigator follow the script with one analysis: after the pause that follows a
// letter, the second to ask gets the first's analysis instead of reading the script again.
#include "document/ScreenplayDocument.h"
#include "layout/ScreenplayMeasure.h"
#include "layout/scriptassist/NativeIntelligencePreferences.h"
#include "navigator/NativeScreenplayAnalysis.h"
#include "navigator/NavigatorWindow.h"
#include "navigator/NavigatorWindowModel.h"
#include "platform/Defaults.h"
#include "support/ManualClock.h"
#include "window/ScreenplayDocumentView.h"
#include "window/ScreenplayNavigatorWindows.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

TEST(DocumentAnalysisSharing, TheWindowAndItsNavigatorReadTheScriptOnceAfterALetter)
{
    ScreenplayDocumentServices services;
    services.measure = ScriptMeasure(ScreenplayMeasure());
    services.clock = std::make_shared<ManualClock>();
    ScreenplayDocument document(services);
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Shore"_s);
    // The four elements form a single scene, which the count at the end relies on. Index 1, the
    // action line, is the one edited below and the source of the scene's preview.
    model.elements = {ScreenplayElement(1, u"scene"_s, u"EXT. BEACH - DAY"_s),
                      ScreenplayElement(2, u"action"_s, u"Gulls over the water."_s),
                      ScreenplayElement(3, u"character"_s, u"MARA"_s),
                      ScreenplayElement(4, u"dialogue"_s, u"They came back."_s)};
    document.setInitialModel(model);

    // The window's view comes before the navigator, so that its analysis is there to be taken over
    // when the navigator opens.
    ScreenplayDocumentView view(document, nullptr);
    QTemporaryDir folder;
    Defaults defaults(folder.filePath(u"defaults.ini"_s));
    NativeIntelligencePreferences insights(defaults);
    std::unique_ptr<QWidget> window(ScreenplayNavigatorWindows::make(document, &insights, nullptr));
    auto* navigator = qobject_cast<NavigatorWindow*>(window.get());
    ASSERT_TRUE(navigator);
    ScreenplayDocumentMetrics& windowMetrics = view.metrics();
    ScreenplayDocumentMetrics& navigatorMetrics = *navigator->model()->metrics();
    ASSERT_TRUE(windowMetrics.analysis());
    // Compares addresses, not contents: two equal analyses made by separate readings would fail
    // here.
    EXPECT_EQ(windowMetrics.analysis().get(), navigatorMetrics.analysis().get())
        << "the navigator opens on the window's analysis";

    // The spies start after both windows are open, so they count only the analyses that follow the
    // edit.
    QSignalSpy windowAnalysed(&windowMetrics, &ScreenplayDocumentMetrics::analysisChanged);
    QSignalSpy navigatorAnalysed(&navigatorMetrics, &ScreenplayDocumentMetrics::analysisChanged);
    QList<ScreenplayElement> typed = document.model().elements;
    typed[1].setText(typed[1].text() + u" Then none."_s);
    document.replaceElements(typed);
    // Either side may signal first, so the wait is for both. It ends as soon as each has signalled
    // once; 60000 ms is only the upper limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowAnalysed.count() > 0 && navigatorAnalysed.count() > 0; }, 60000));

    ASSERT_TRUE(windowMetrics.analysis());
    EXPECT_EQ(windowMetrics.analysis().get(), navigatorMetrics.analysis().get());
    // Sharing one pointer would also hold if both had kept the old analysis, so the contents are
    // compared with a fresh reading of the edited script.
    EXPECT_EQ(*windowMetrics.analysis(), NativeScreenplayAnalysis::analyze(document.model().elements));
    ASSERT_EQ(windowMetrics.analysis()->scenes.size(), 1);
    EXPECT_EQ(windowMetrics.analysis()->scenes[0].preview, u"Gulls over the water. Then none."_s);
}
