// The analysis panel as the writer sees it, offscreen, over a model that talks to the reference service.
#include "analysis/panel/NativeAnalysisPanel.h"

#include "AnalysisTestSupport.h"

#include "analysis/NativeAnalysisModel.h"
#include "analysis/panel/AnalysisFindingRows.h"
#include "analysis/panel/AnalysisPalette.h"
#include "crypto/E2EEAccountKey.h"
#include "reporting/support/NativeSupportLog.h"
#include "window/ScreenplayWindowCommands.h"

#include "support/AccessFakes.h"
#include "support/ManualClock.h"
#include "support/ReferenceService.h"
#include "support/TestPaths.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QVariantAnimation>
#include <QJsonArray>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Kind = NativeAnalysisModel::Phase::Kind;
using Status = NativeEncryptionController::Status::Kind;

namespace {

// The model is built with this id and script() sends the same one, so the scripted steps apply to
// the document the panel reads.
const QString analysisPanelDoc = u"0f8fad5b-d9cb-469f-a165-70867728950e"_s;

// Detail, concern and suggestion are the same in each note, so two notes differ just by title,
// element id and importance.
QJsonObject analysisPanelNote(const QString& title, int id, const QString& importance = u"high"_s)
{
    return {{u"concerns"_s, QJsonArray{u"pacing"_s}},
            {u"detail"_s, u"The middle sags where the chase stalls."_s},
            {u"consider"_s, u"Cut the second stake-out."_s},
            {u"elementIds"_s, QJsonArray{id}},
            {u"title"_s, title},
            {u"importance"_s, importance}};
}

// isVisibleTo(&root) asks whether a button would show if root did, so hidden pages are left out
// even when root itself is not on screen. The text must match exactly. Callers that take [0] need
// a non-empty list.
QList<QPushButton*> buttons(QWidget& root, const QString& text)
{
    QList<QPushButton*> found;
    for (QPushButton* b : root.findChildren<QPushButton*>())
        if (b->text() == text && b->isVisibleTo(&root))
            found.append(b);
    return found;
}

// Labels are searched first, then buttons, so a test can ask for a text without knowing which kind
// of widget carries it.
bool shows(QWidget& root, const QString& text)
{
    for (QLabel* l : root.findChildren<QLabel*>())
        if (l->text() == text && l->isVisibleTo(&root))
            return true;
    return !buttons(root, text).isEmpty();
}

// The model and the panel read this fixture's fields through lambdas at the time of each call. A
// test therefore changes a field first and then tells the panel or reloads the model; changing the
// field alone sends no signal.
class NativeAnalysisPanelTest : public testing::Test {
protected:
    ReferenceService service;
    ReferenceService::Account account = service.signIn(u"ada@example.com"_s);
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    InMemoryCredentials credentials;
    TestOptIn optIn;
    // The model asks for the key through a lambda, so key.reset() in a test makes the next request
    // come back empty. The raw key is 32 bytes and is paired with the id of the signed-in account.
    std::optional<CloudLibraryDecryption::Key> key{CloudLibraryDecryption::Key{
        std::make_shared<E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(QByteArray(32, 'k'))), account.userId}};
    bool signedIn = true;
    bool insights = true;
    Status encryption = Status::unlocked;
    // The scripted notes point at these ids: 1 is the scene and 2 the action line.
    QList<ScreenplayElement> elements{ScreenplayElement(1, u"scene"_s, u"INT. KITCHEN - DAY"_s),
                                      ScreenplayElement(2, u"action"_s, u"Rain."_s)};
    // Serves by its address alone: posted commands are compared with &document to see that they
    // concern this panel's document.
    QObject document;
    ScreenplayWindowCommands commands;
    int unlocks = 0;
    int libraryOpened = 0;
    // Members are destroyed in reverse order, so the panel goes before the model it refers to, and
    // both go before the service, network, log and credentials declared above them. Keep these two
    // last.
    std::unique_ptr<NativeAnalysisModel> model;
    std::unique_ptr<NativeAnalysisPanel> panel;

    void SetUp() override
    {
        // The token has to be in the store before the model makes its first request with these
        // credentials.
        credentials.storeSessionToken(account.token);
        model =
            std::make_unique<NativeAnalysisModel>(analysisPanelDoc,
                                                  NativeAnalysisModel::Services{{service.baseUrl(), &network, {&log}},
                                                                                &credentials,
                                                                                [this] { return key; },
                                                                                nullptr,
                                                                                &optIn.preferences,
                                                                                clock});
        NativeAnalysisPanelEnvironment environment;
        environment.document = &document;
        environment.commands = &commands;
        // Returns a copy of the list as it is now, so elements appended by a test are seen the
        // next time the panel asks.
        environment.elements = [this] { return elements; };
        environment.isSignedIn = [this] { return signedIn; };
        environment.insightsEnabled = [this] { return insights; };
        environment.encryptionStatus = [this] { return encryption; };
        environment.presentUnlock = [this] { ++unlocks; };
        // Setup and unlocking raise the same counter: a value of 1 says that one of the two was
        // asked for, not which.
        environment.presentSetup = [this] { ++unlocks; };
        environment.openLibrary = [this] { ++libraryOpened; };
        environment.clock = clock;
        panel = std::make_unique<NativeAnalysisPanel>(*model, std::move(environment));
        panel->resize(340, 640);
    }
    // Steps are given in order. The test of a read under way lists "running" before "succeeded"
    // and moves the clock to get from one to the other.
    void script(const QJsonArray& steps)
    {
        service.sendJson("POST", "/__control/analysis/script",
                         {{u"documentId"_s, analysisPanelDoc}, {u"steps"_s, steps}});
    }
    // Once every motion has come to rest, as the writer sees the panel.
    bool settled() const
    {
        // phaseMotion() is null once no change of phase is easing, so a non-null result alone
        // means the panel is still moving.
        if (panel->phaseMotion())
            return false;
        // Each row keeps its motion object when it stops, so the state has to be asked, not
        // whether the object exists.
        for (const CraftFindingRow* row : panel->findChildren<CraftFindingRow*>())
            if (row->motion().state() == QAbstractAnimation::Running)
                return false;
        return true;
    }
    // A failed ASSERT leaves just this helper: the failure is recorded and the picture skipped,
    // but the calling test goes on. Waiting first keeps half-faded content out of the picture.
    void save(const QString& name)
    {
        ASSERT_TRUE(eventually([&] { return settled(); }));
        QCoreApplication::processEvents();
        EXPECT_TRUE(panel->grab().save(QwTest::artifactDir() + u"/analysis-panel-"_s + name + u".png"_s));
    }
    // Any phase other than loading ends the wait, a failed one too, so the tests go on to check
    // what they expect to see.
    void showAndLoad()
    {
        panel->show();
        ASSERT_TRUE(eventually([&] { return !model->phase().is(Kind::loading); }));
    }
};

TEST_F(NativeAnalysisPanelTest, CleanScriptAndInvitation)
{
    showAndLoad();

    EXPECT_TRUE(shows(*panel, u"Nothing to flag. The structure reads cleanly."_s));
    EXPECT_TRUE(shows(*panel, u"Formatting and continuity. Free, and checked as you write."_s));
    // The count is asserted before [0] is used below, because indexing an empty list is not
    // allowed.
    ASSERT_EQ(buttons(*panel, u"Read the Whole Script"_s).size(), 1);
    EXPECT_TRUE(buttons(*panel, u"Read the Whole Script"_s)[0]->isEnabled());
    save(u"clean"_s);

    // The flag must change before signedInChanged(), since the panel reads it back through
    // isSignedIn.
    signedIn = false;
    panel->signedInChanged();
    EXPECT_TRUE(shows(*panel, u"Connect this computer to Quirewell to get notes."_s));
    save(u"invitation-signed-out"_s);
}

TEST_F(NativeAnalysisPanelTest, FindingsRerunOnEveryEditAndGoToTheFirstElement)
{
    showAndLoad();
    // Element 3 is a cue followed by an action line, so nobody speaks after it. That gives the
    // "Cue without dialogue" row whose click must lead to element 3.
    elements.append(ScreenplayElement(3, u"character"_s, u"ann"_s));
    elements.append(ScreenplayElement(4, u"action"_s, u"She leaves."_s));
    elements.append(ScreenplayElement(5, u"scene"_s, u"garden"_s));
    panel->elementsChanged();
    QList<qint64> wentTo;
    // Only a go-to command posted for this document is recorded, so a post of another name or for
    // another object would leave wentTo empty.
    QObject::connect(&commands, &ScreenplayWindowCommands::posted, panel.get(),
                     [&](const QString& name, QObject* object, const QVariantMap& info) {
                         if (name == u"QuirewellGoToElement"_s && object == &document)
                             wentTo.append(info.value(u"elementID"_s).toLongLong());
                     });

    ASSERT_EQ(model->structural().size(), 3);
    QList<QPushButton*> rows;
    // The rows are found by accessible name, which buttons() does not look at.
    for (auto* b : panel->findChildren<QPushButton*>())
        if (b->accessibleName() == u"Cue without dialogue"_s)
            rows.append(b);
    ASSERT_EQ(rows.size(), 1);
    rows[0]->click();
    EXPECT_EQ(wentTo, QList<qint64>{3});
    save(u"findings"_s);

    insights = false;
    panel->insightsChanged();
    EXPECT_TRUE(shows(*panel, u"Formatting only — continuity notes are off in Settings."_s));
}

TEST_F(NativeAnalysisPanelTest, AReadUnderWayThenItsResultsWithNewTags)
{
    // The first step holds the read in its scene stage long enough to be checked and pictured; the
    // second ends it with two notes.
    script({QJsonObject{{u"status"_s, u"running"_s}, {u"stage"_s, u"scene"_s}},
            QJsonObject{{u"status"_s, u"succeeded"_s},
                        {u"findings"_s,
                         QJsonArray{analysisPanelNote(u"The middle drags"_s, 1),
                                    analysisPanelNote(u"Thin villain"_s, 2, u"medium"_s)}}}});
    showAndLoad();

    buttons(*panel, u"Read the Whole Script"_s)[0]->click();
    ASSERT_TRUE(eventually([&] { return model->run() && model->run()->stage == NativeAnalysisAPI::RunStage::Scene; }));
    EXPECT_TRUE(shows(*panel, u"Looking closely at the scenes it flagged…"_s));
    save(u"reading"_s);
    // The clock is manual, so the read stays at "running" until this call moves time on by three
    // seconds.
    clock->advance(3);
    // The phase was idle before the read began as well, so the stored findings are what show that
    // it has ended.
    ASSERT_TRUE(eventually([&] { return model->phase().is(Kind::idle) && model->run()->findingsCt; }));
    EXPECT_TRUE(shows(*panel, u"2 notes to work through"_s));
    save(u"results-first"_s);

    // Against the first read, "The middle drags" comes back, "Thin villain" is missing and "A new
    // worry" is added. That is the 1 still here, 1 gone and 1 new expected below.
    script({QJsonObject{
        {u"status"_s, u"succeeded"_s},
        {u"findings"_s,
         QJsonArray{analysisPanelNote(u"The middle drags"_s, 1), analysisPanelNote(u"A new worry"_s, 9, u"low"_s)}}}});
    buttons(*panel, u"Read Again"_s)[0]->click();
    // Settled once the overview after the second read is shown (it rebuilds the triage states).
    ASSERT_TRUE(eventually([&] {
        // Idle with findings was already true after the first read. The previous findings and an
        // allowance of two used reads tell the second from it.
        return model->phase().is(Kind::idle) && model->run()->findingsCt && model->previousFindings()
            && model->allowance() && model->allowance()->used == 2;
    }));
    EXPECT_TRUE(shows(*panel, u"1 new since your last read, 1 gone, and 1 still here."_s));
    EXPECT_TRUE(shows(*panel, u"New"_s));
    QList<QPushButton*> headline;
    for (auto* b : panel->findChildren<QPushButton*>())
        if (b->accessibleName() == u"The middle drags"_s)
            headline.append(b);
    ASSERT_FALSE(headline.isEmpty());
    headline[0]->click();
    save(u"results-new-tags"_s);
    buttons(*panel, u"Done"_s)[0]->click();
    // The state is looked up by the finding's key, and the panel's "Show 1 Handled" must agree
    // with it.
    EXPECT_EQ(model->state(model->run()->findings[0].key()), NativeAnalysis::FindingState::done);
    EXPECT_TRUE(shows(*panel, u"Show 1 Handled"_s));

    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x26, 0x26, 0x26));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(0x33, 0x33, 0x33));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0));
    dark.setColor(QPalette::Mid, QColor(0x44, 0x44, 0x44));
    panel->setPalette(dark);
    // The palette is read back from the panel, so this checks the colour for what the widget
    // really carries after setPalette().
    EXPECT_EQ(AnalysisPalette::moved.resolved(panel->palette()), QColor(0x8F, 0xC4, 0xA5));
    save(u"dark"_s);
}

TEST_F(NativeAnalysisPanelTest, AFailureShowsItsSupportCodeAndTryAgain)
{
    showAndLoad();
    // Added after loading, so that it meets the read started by the click. The "error" text of the
    // body becomes the message, and the X-Request-Id header becomes the support code.
    service.addFault({.method = "POST",
                      .path = "/api/intelligence/analysis",
                      .status = 503,
                      .headers = {{"X-Request-Id", "7K2QM-4XB9T"}},
                      .body = R"({"error":"The reader is resting."})"});

    buttons(*panel, u"Read the Whole Script"_s)[0]->click();
    ASSERT_TRUE(eventually([&] { return model->phase().is(Kind::failed); }));

    EXPECT_TRUE(shows(*panel, u"The reader is resting."_s));
    EXPECT_TRUE(shows(*panel, u"Support code 7K2QM-4XB9T"_s));
    EXPECT_EQ(buttons(*panel, u"Try Again"_s).size(), 1);
    save(u"failure"_s);
}

TEST_F(NativeAnalysisPanelTest, LockedNotesLeadToUnlocking)
{
    script({QJsonObject{{u"status"_s, u"succeeded"_s}, {u"findings"_s, QJsonArray{analysisPanelNote(u"Slow"_s, 1)}}}});
    showAndLoad();
    buttons(*panel, u"Read the Whole Script"_s)[0]->click();
    // The notes must be stored at the service before the key is taken away, or there would be
    // nothing to find locked.
    ASSERT_TRUE(eventually([&] { return model->phase().is(Kind::idle) && model->run() && model->run()->findingsCt; }));

    // The model learns of the lock from the missing key and the panel from the encryption status.
    // They are separate sources, so both are changed before the reload.
    key.reset();
    encryption = Status::locked;
    model->load();
    ASSERT_TRUE(eventually([&] { return model->run()->status == NativeAnalysisAPI::RunStatus::Locked; }));

    EXPECT_TRUE(shows(*panel, u"Your notes are private. Unlock your scripts on this computer to read them."_s));
    ASSERT_EQ(buttons(*panel, u"Unlock Your Scripts"_s).size(), 1);
    // One click does two things: it opens the library and asks for the unlocking there, once each.
    buttons(*panel, u"Unlock Your Scripts"_s)[0]->click();
    EXPECT_EQ(libraryOpened, 1);
    EXPECT_EQ(unlocks, 1);
    save(u"locked"_s);
}

TEST_F(NativeAnalysisPanelTest, ANoticeClearsAfterThreeSeconds)
{
    showAndLoad();
    model->setNotice(u"That note could not be marked. Try again."_s);
    EXPECT_TRUE(panel->toast()->isVisible());

    // No event loop runs between this and the checks, so the notice has to be cleared within
    // advance() itself.
    clock->advance(3);

    EXPECT_FALSE(model->notice());
    EXPECT_FALSE(panel->toast()->isVisible());
}

// Each change of phase eases the notes in, and nothing stays faded once it has: the content ends opaque
// with no effect left on any widget.
TEST_F(NativeAnalysisPanelTest, APhaseChangeEasesInAndEndsOpaque)
{
    // showAndLoad() would do for the end state, but this test must first see the loading phase, so
    // that the step to idle is a change it has watched.
    panel->show();
    ASSERT_TRUE(eventually([&] { return model->phase().is(Kind::loading); }));
    ASSERT_TRUE(eventually([&] { return !model->phase().is(Kind::loading); }));
    ASSERT_NE(panel->phaseMotion(), nullptr) << "loading → idle is a change of phase";

    ASSERT_TRUE(eventually([&] { return settled(); }));
    // Checks the whole tree, since an effect left on any inner widget would keep that part drawn
    // through it.
    for (QWidget* widget : panel->findChildren<QWidget*>())
        EXPECT_EQ(widget->graphicsEffect(), nullptr) << widget->metaObject()->className();
    EXPECT_TRUE(buttons(*panel, u"Read the Whole Script"_s).at(0)->isVisible());

    panel->insightsChanged(); // the same phase: nothing moves
    EXPECT_EQ(panel->phaseMotion(), nullptr);
}

// A note opens and closes eased, from wherever it is when clicked; at rest it is fully open (detail shown at
// its full height, opaque, chevron down) or fully closed.
TEST(CraftFindingRowTest, OpensAndClosesToRest)
{
    // The fields are given by position: the suggestion comes before the detail, and the optional
    // second one is left empty.
    const NativeAnalysisAPI::ModelFinding finding{{u"pacing"_s},
                                                  std::nullopt,
                                                  u"Cut the second stake-out."_s,
                                                  u"The middle sags where the chase stalls."_s,
                                                  {4},
                                                  NativeAnalysisAPI::FindingLevel::High,
                                                  u"The middle drags"_s};
    // Each click turns the target round, so endsOpen differs from startsOpen exactly when clicks
    // is odd: closed with 3 clicks ends open, closed with 2 ends closed.
    struct Case {
        const char* name;
        bool startsOpen;
        int clicks;
        bool waitBetween; // false: the second click comes while the first motion runs
        bool endsOpen;
    };
    for (const Case& c :
         {Case{"one click opens", false, 1, true, true}, Case{"two close again", false, 2, true, false},
          Case{"a click mid-way turns back", false, 2, false, false}, Case{"an open row closes", true, 1, true, false},
          Case{"three quick clicks end open", false, 3, false, true}}) {
        SCOPED_TRACE(c.name);
        QList<bool> reported;
        // The last callback records each report of opening or closing, so the number of reports
        // can be compared with the number of clicks.
        CraftFindingRow row(
            finding, NativeAnalysis::FindingState::open, false, c.startsOpen, [](auto) {}, [] {},
            [&](bool open) { reported.append(open); });
        row.resize(320, row.sizeHint().height());
        row.show();
        for (int i = 0; i < c.clicks; ++i) {
            row.headline()->click();
            if (c.waitBetween)
                ASSERT_TRUE(eventually([&] { return row.motion().state() != QAbstractAnimation::Running; }));
        }
        // Needed for the cases that do not wait between clicks; for the others the motion has
        // already stopped.
        ASSERT_TRUE(eventually([&] { return row.motion().state() != QAbstractAnimation::Running; }));
        QCoreApplication::processEvents();

        EXPECT_EQ(row.isExpanded(), c.endsOpen);
        // A click during a motion is reported as well: three quick clicks give three reports, not
        // just the final one.
        EXPECT_EQ(reported.size(), c.clicks);
        EXPECT_EQ(row.body()->isVisible(), c.endsOpen);
        EXPECT_EQ(row.chevronAngle(), c.endsOpen ? 90.0 : 0.0);
        EXPECT_EQ(row.body()->graphicsEffect(), nullptr);
        // QWIDGETSIZE_MAX is Qt's value for no limit. A smaller maximum left behind would stop the
        // body from growing to its full text.
        EXPECT_EQ(row.body()->maximumHeight(), QWIDGETSIZE_MAX);
        if (c.endsOpen) {
            // The row has no parent layout to resize it, and its size was set for its starting
            // state, so it is given its new height by hand before the body is measured.
            row.resize(320, row.sizeHint().height());
            QCoreApplication::processEvents();
            EXPECT_GE(row.body()->height(), row.body()->sizeHint().height());
            // Just the first case ends open after a single click, so the picture is written once
            // and not overwritten by a later case.
            if (c.clicks == 1)
                EXPECT_TRUE(row.grab().save(QwTest::artifactDir() + u"/analysis-note-row-open.png"_s));
        }
    }
}

} // namespace
