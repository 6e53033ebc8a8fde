// A script window's navigator lists the writing insights while their switch is on.
#include "document/ScreenplayDocument.h"
#include "layout/ScreenplayMeasure.h"
#include "layout/scriptassist/NativeIntelligencePreferences.h"
#include "navigator/NavigatorWindow.h"
#include "platform/Defaults.h"
#include "support/ManualClock.h"
#include "window/ScreenplayNavigatorWindows.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

// Builds the navigator directly on a document, with no controller or script window, and checks
// that its model follows the preference both ways.
TEST(ScreenplayNavigatorInsights, NavigatorWindowsShowDuplicateLocationsWhileTheSwitchIsOn)
{
    ScreenplayDocumentServices services;
    services.measure = ScriptMeasure(ScreenplayMeasure());
    services.clock = std::make_shared<ManualClock>();
    ScreenplayDocument document(services);
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Shore"_s);
    // The two headings differ in "THE" and in the time of day, yet should give one insight naming
    // elements 1 and 2.
    model.elements = {ScreenplayElement(1, u"scene"_s, u"EXT. BEACH - DAY"_s),
                      ScreenplayElement(2, u"scene"_s, u"EXT. THE BEACH - NIGHT"_s)};
    document.setInitialModel(model);

    QTemporaryDir folder;
    // Kept in a temporary file so that the test neither reads nor changes the user's own settings.
    Defaults defaults(folder.filePath(u"defaults.ini"_s));
    NativeIntelligencePreferences preferences(defaults);
    preferences.setEnabled(true);

    // Declared after the document and the preferences, so the window is destroyed before the
    // objects it was given.
    std::unique_ptr<QWidget> window(ScreenplayNavigatorWindows::make(document, &preferences, nullptr));
    auto* navigator = qobject_cast<NavigatorWindow*>(window.get());
    ASSERT_TRUE(navigator);
    ASSERT_EQ(navigator->model()->insights().size(), 1);
    EXPECT_EQ(navigator->model()->insights()[0].elementIDs, (QList<qint64>{1, 2}));

    preferences.setEnabled(false);
    // Checked with no event loop turn in between: the list must empty as soon as the switch
    // changes.
    EXPECT_TRUE(navigator->model()->insights().isEmpty());
}
