// The navigator's Worth a Look table over the real writing insights and their switch.
#include "NavigatorTestSupport.h"

#include "layout/scriptassist/NativeIntelligencePreferences.h"
#include "navigator/NativeIntelligenceInsightSource.h"
#include "navigator/NavigatorWindowModel.h"
#include "platform/Defaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>

// Each member is built from the one above it, so the declaration order matters: folder, settings
// file, switch, source. They are destroyed in reverse.
class NativeIntelligenceInsightSourceTest : public NavigatorDocumentTest {
protected:
    QTemporaryDir m_folder;
    Defaults m_defaults{m_folder.filePath(u"defaults.ini"_s)};
    NativeIntelligencePreferences m_preferences{m_defaults};
    NativeIntelligenceInsightSource m_source{m_preferences};
};

TEST_F(NativeIntelligenceInsightSourceTest, DuplicateLocationsFollowTheSwitch)
{
    auto document = makeDocument(elementsOf({
        {u"scene"_s, u"EXT. BEACH - DAY"_s},       // 1
        {u"action"_s, u"Gulls."_s},                // 2
        {u"scene"_s, u"EXT. THE BEACH - NIGHT"_s}, // 3
    }));
    NavigatorWindowModel::Services services;
    services.insights = &m_source;
    services.measures.clock = m_clock;
    NavigatorWindowModel model(*document, services);

    const QList<NavigatorInsight> shown = model.insights();
    ASSERT_EQ(shown.size(), 1);
    // Both scene headings are named, and the action between them is not.
    EXPECT_EQ(shown[0].elementIDs, (QList<qint64>{1, 3}));
    EXPECT_EQ(shown[0].title, u"Same location, two spellings"_s);
    EXPECT_EQ(shown[0].detail,
              u"Written as \"BEACH\" and \"THE BEACH\". A schedule would read these as separate locations."_s);

    // Made after the first read, so it counts only what the switch causes.
    QSignalSpy changed(&model, &NavigatorWindowModel::changed);
    m_preferences.setEnabled(false);
    // The count is read with no event loop in between, so the model has to signal during the
    // setEnabled call.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(model.insights().isEmpty());
    // The source itself gives nothing while switched off, so the empty table does not depend on
    // the model hiding it.
    EXPECT_TRUE(m_source.insights(document->model().elements).isEmpty());
    EXPECT_EQ(model.insightContent().message, u"Intelligence is off. Turn it on in Settings › General."_s);

    m_preferences.setEnabled(true);
    // The spy adds up: one signal for off, one for on.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(model.insights().size(), 1);
}
