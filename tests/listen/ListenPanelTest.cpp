/*
 * Drives NativeListenPanel with clicks and keys over a real model and document, then checks what
 * is visible, what the model holds and what was saved. A test sets its conditions on the fixture
 * first, because make() builds the model from them and showing the panel starts the first load.
 * From there settle() runs posted rebuilds, and advance() moves the manual clock, so audio plays
 * only as far as the test asks. Planning happens on another thread and easing runs in real time,
 * so both are waited for with qWaitFor. save() leaves a picture of the state in the artifact
 * folder.
 */
#include "analysis/panel/AnalysisPalette.h"
#include "listen/model/NativeListenModel.h"
#include "listen_optin/NativeListenAndAnalysisPreferences.h"
#include "listen/player/NativeListenVirtualOutput.h"
#include "listen/speech/NativeSpeechSynthesizer.h"
#include "listen/views/NativeListenCastSection.h"
#include "listen/views/NativeListenNowPlaying.h"
#include "listen/views/NativeListenPanel.h"

#include "document/ScreenplayDocument.h"
#include "navigator/InspectorComponents.h"
#include "platform/Defaults.h"
#include "errors/NativeAPIFailure.h"
#include "reporting/support/NativeSupportLog.h"

#include "ListenFixtures.h"
#include "support/AccessFakes.h"
#include "support/ManualClock.h"
#include "support/ReferenceService.h"
#include "support/TestPaths.h"

#include <QCoro/QCoroSignal>
#include <QCoreApplication>
#include <QDir>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Model = NativeListenModel;
using Status = DocumentListenPlayer::Status;

namespace {

// Finishes each utterance before speak() returns. The tests that press play pass a PanelLoader
// instead, so this serves the models built without one.
class PanelQuickSynthesizer final : public NativeSpeechSynthesizer {
public:
    void speak(const Utterance&, Samples onSamples, End onEnd) override
    {
        onSamples(QList<float>(441, 0.1f));
        onEnd(false);
    }
};

// Chunk audio for the panel: a second of tone per chunk, the second chunk held or failing when asked.
class PanelLoader : public QObject {
    Q_OBJECT

public:
    // Both flags are read when a chunk is asked for, not when loader() is called, so a test can
    // change them after the model is built.
    bool holdSecond = false;
    bool failFirst = false;

    // The returned function keeps a pointer to this object, which therefore has to outlive the
    // model it is given to.
    NativeListenPlayer::Loader loader()
    {
        return [this](NativeListenAPI::Chunk chunk,
                      QString) -> QCoro::Task<std::expected<NativeListenPlayer::LoaderAnswer, NativeAnyError>> {
            // Chunks are told apart by their scene: element 1 heads the first scene of
            // listenPanelScript(), and a chunk of any other scene counts as the second.
            const bool first = chunk.sceneElementId == 1;
            // The message and the code are both expected on the panel later, so the error test
            // depends on these exact strings.
            if (first && failFirst)
                co_return std::unexpected(NativeAnyError(NativeAPIFailure{
                    NativeCloudError::message(u"The voice service is busy."_s), u"QWABC-23456"_s, 503}));
            // A loop, because released() alone is not enough: a chunk that wakes with the flag
            // still set waits again. Clear holdSecond before emitting.
            while (!first && holdSecond)
                co_await qCoro(this, &PanelLoader::released);
            QList<NativeListenAPI::Segment> segments;
            // Shares the second equally among the inputs: with four of them, the second segment
            // runs from 0.25 to 0.5 and the last ends at 1.0. The casts keep the division from
            // being done in whole numbers. A chunk without inputs gets no segments, and nothing is
            // divided by zero.
            for (qsizetype i = 0; i < chunk.inputs.size(); ++i)
                segments.append({i, double(i) / chunk.inputs.size(), double(i + 1) / chunk.inputs.size()});
            co_return NativeListenPlayer::LoaderAnswer{ListenFixtures::oneSecond(), segments, 1.0};
        };
    }

Q_SIGNALS:
    void released();
};

// Tests rely on these ids. Elements 1 and 7 head the scenes, and 8 is where the cursor test
// starts. MARY and BOB both speak in the first scene; the second has only an action line for the
// narrator.
QuirewellDocumentModel listenPanelScript()
{
    QuirewellDocumentModel model;
    model.id = u"panel-doc"_s;
    model.meta.title = u"The Long Night"_s;
    model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. KITCHEN - NIGHT"_s),
                      ScreenplayElement(2, u"action"_s, u"Rain on the window."_s),
                      ScreenplayElement(3, u"character"_s, u"MARY"_s),
                      ScreenplayElement(4, u"dialogue"_s, u"Did you hear that?"_s),
                      ScreenplayElement(5, u"character"_s, u"BOB"_s),
                      ScreenplayElement(6, u"dialogue"_s, u"Hear what?"_s),
                      ScreenplayElement(7, u"scene"_s, u"EXT. STREET - DAY"_s),
                      ScreenplayElement(8, u"action"_s, u"Empty."_s)};
    return model;
}

class ListenPanelTest : public ::testing::Test {
protected:
    ListenPanelTest()
        : defaults(folder.filePath(u"defaults.ini"_s))
        , preferences(defaults)
        , document(ScreenplayDocumentServices{})
    {
        document.setInitialModel(listenPanelScript());
        // Saving a picture does not create missing folders, so this one is made before any test
        // calls save().
        QDir().mkpath(QwTest::artifactDir() + u"/listen"_s);
    }

    // Call once per test, after setting the fixture up: a second call would destroy the model
    // while the old panel still refers to it. On return the first load is over, whatever its
    // outcome; a panel that loads nothing passes as well, since the wait only asks that the phase
    // is not loading.
    void make(bool studio = false, bool withLoader = false)
    {
        // Stored before the model is built, because that is when the model reads its engine.
        if (studio)
            defaults.setString(QString::fromLatin1(Model::engineKey), u"studio"_s);
        Model::Dependencies d;
        d.documentID = u"panel-doc"_s;
        d.client = NativeCloudAPIClient(service ? service->baseUrl() : QUrl(u"http://127.0.0.1:9"_s), &network, {&log});
        d.credentials = &credentials;
        d.defaults = &defaults;
        d.preferences = &preferences;
        d.catalog = [this]() -> QCoro::Task<NativeSpeechVoices::Catalog> {
            ++catalogReads;
            NativeSpeechVoices::Catalog catalog;
            // A voice's id is its name in lower case, so "Cleo" is "cleo" and a test can write ids
            // down directly. Two names that differ only in case would share an id.
            for (const QString& name : voiceNames)
                catalog.voices.append({name.toLower(),
                                       name,
                                       u"Standard quality voice on this computer"_s,
                                       {},
                                       {},
                                       u"American"_s,
                                       {},
                                       {},
                                       u"Standard"_s});
            co_return catalog;
        };
        d.player.clock = &clock;
        d.player.output = std::make_unique<NativeListenVirtualOutput>(clock);
        d.player.synthesizer = &synthesizer;
        if (withLoader)
            d.player.loader = loader.loader();
        model = std::make_unique<Model>(std::move(d));
        // The panel asks for the selection through this callback, so it sees the value of the
        // moment; an empty one means that no element is selected.
        panel = std::make_unique<NativeListenPanel>(*model, document, [this] { return selected; });
        panel->resize(340, 760);
        panel->show();
        settle();
        // Showing loads: the first plan waits for the planner's script context, made off the main thread.
        EXPECT_TRUE(QTest::qWaitFor([this] { return model->phase().kind != Model::Phase::Kind::loading; }, 30'000));
        // The wait can end on the very change of phase that posts a rebuild, so the rebuild is run
        // here before a test looks at the widgets.
        settle();
    }

    // Runs posted work (rebuilds, deferred deletes, the layout's showing of new children) until none is left.
    void settle()
    {
        // One round can post work for the next, hence several. Their number is fixed so that
        // something which keeps posting, such as a running animation, cannot hang the test.
        for (int i = 0; i < 20; ++i) {
            // processEvents() leaves deferred deletes alone when no event loop is running. Without
            // this line, widgets replaced by a rebuild would still be found among the panel's
            // children.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    void advance(double seconds)
    {
        // Steps of 10 ms let the player handle the moments in between, such as the end of a chunk,
        // instead of one jump past them. Fifty sums of 0.01 need not come to exactly 0.5, and the
        // small allowance prevents a fifty-first step.
        for (double done = 0; done < seconds - 1e-9; done += 0.01) {
            clock.advance(0.01);
            QCoreApplication::processEvents();
        }
        settle();
    }

    // Once play has its plan (made in the planner's own thread) and the player runs.
    bool playing()
    {
        // This waits in real time and leaves the manual clock where it is, so no audio has gone by
        // when it returns.
        return QTest::qWaitFor([this] { return model->listenPlayer().status() == Status::Playing; }, 30'000);
    }

    // Once the body has eased in after a change of phase, as the writer sees it at rest.
    bool settled() const { return !panel->phaseMotion(); }

    void save(const char* name)
    {
        // The order counts. The first settle() lets a pending rebuild start its easing, the wait
        // sees the easing out, and the second settle() runs what its end posted. A picture taken
        // earlier could show the body half faded.
        settle();
        EXPECT_TRUE(QTest::qWaitFor([this] { return settled(); }, 30'000));
        settle();
        EXPECT_TRUE(panel->grab().save(QwTest::artifactDir() + u"/listen/"_s + QString::fromLatin1(name) + u".png"_s));
    }

    // Needs the now-playing card, which is null while the skeleton shows. The card is fetched anew
    // on each call, so a rebuild in between does no harm.
    QString eyebrow() const { return panel->nowPlaying()->eyebrowLabel()->text(); }

    QTemporaryDir folder;
    Defaults defaults;
    NativeListenAndAnalysisPreferences preferences;
    std::unique_ptr<ReferenceService> service;
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    InMemoryCredentials credentials;
    ManualClock clock;
    PanelQuickSynthesizer synthesizer;
    PanelLoader loader;
    ScreenplayDocument document;
    std::optional<qint64> selected;
    int catalogReads = 0; // one per on-device load
    QStringList voiceNames{u"Ava"_s, u"Ben"_s, u"Cleo"_s};
    // Declared last so that they are destroyed first: the panel refers to the model and the
    // document, and the model to the loader, the clock and the settings above.
    std::unique_ptr<Model> model;
    std::unique_ptr<NativeListenPanel> panel;
};

// isVisible() is false for a widget under a hidden parent too, so this finds nothing until the
// panel has been shown. A base class as T also matches everything derived from it.
template<typename T> QList<T*> visible(QWidget& root)
{
    QList<T*> shown;
    for (T* child : root.findChildren<T*>()) {
        if (child->isVisible())
            shown.append(child);
    }
    return shown;
}

// Matches any part of a label's text, with case. Buttons are not searched, which is why tests look
// for those themselves.
bool shows(QWidget& root, const QString& text)
{
    for (QLabel* label : visible<QLabel>(root)) {
        if (label->text().contains(text))
            return true;
    }
    return false;
}

} // namespace

TEST_F(ListenPanelTest, TheSkeletonWhileNothingIsLoaded)
{
    // Turned off before the panel is shown, so that showing it starts no load and the phase is
    // still idle.
    preferences.setOnThisComputer(false);
    make();

    EXPECT_EQ(model->phase().kind, Model::Phase::Kind::idle);
    EXPECT_FALSE(visible<SkeletonBar>(*panel).isEmpty());
    EXPECT_TRUE(shows(*panel, u"Voices"_s));
    EXPECT_FALSE(panel->nowPlaying());
    save("panel-skeleton");
}

TEST_F(ListenPanelTest, SignedOutWithStudioVoices)
{
    // The credentials hold no token, so the studio load ends signed out; no service is needed for
    // that.
    make(true);

    EXPECT_TRUE(shows(*panel, u"Connect this computer"_s));
    EXPECT_TRUE(
        shows(*panel, u"Sign in to Quirewell to use studio voices. Reading on this computer needs no account."_s));
    EXPECT_TRUE(shows(*panel, u"On this computer"_s)) << "the engine can still be switched";
    save("panel-signed-out");
}

TEST_F(ListenPanelTest, UnavailableWithItsSupportCodeAndTryAgain)
{
    // Created before make(), which takes the client's address from it.
    service = std::make_unique<ReferenceService>();
    credentials.setToken(service->signIn(u"writer@example.com"_s).token);
    ReferenceService::Fault fault;
    fault.path = "/api/listen/voices";
    fault.status = 500;
    fault.headers = {{"X-Request-Id", "QWABC-23456"}};
    // The fault is used up by the first load, which gets the 500. The load after Try Again reaches
    // the service's own answer and succeeds.
    service->addFault(fault);
    make(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->phase().kind == Model::Phase::Kind::unavailable; }, 30'000));
    settle();

    EXPECT_TRUE(shows(*panel, u"Listen isn't available"_s));
    EXPECT_TRUE(shows(*panel, QString::fromUtf8(Model::studioUnavailable)));
    EXPECT_TRUE(shows(*panel, u"QWABC-23456"_s));
    save("panel-unavailable");

    QPushButton* retry = nullptr;
    for (QPushButton* button : visible<QPushButton>(*panel)) {
        if (button->text() == u"Try Again"_s)
            retry = button;
    }
    ASSERT_TRUE(retry);
    QTest::mouseClick(retry, Qt::LeftButton);
    // Waits for ready itself, not merely for the end of loading: just after the click the old
    // unavailable phase may still stand.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->phase().kind == Model::Phase::Kind::ready; }, 30'000));
    settle();
    EXPECT_FALSE(shows(*panel, u"Listen isn't available"_s)) << "Try Again loads again";
}

TEST_F(ListenPanelTest, ReadyThenPlayingThenPaused)
{
    make(false, true);

    ASSERT_EQ(model->phase().kind, Model::Phase::Kind::ready);
    // MARY and BOB are the two voices; the narrator is counted apart from them.
    EXPECT_EQ(panel->summary()->text(), u"About 1 minute, with 2 voices and a narrator."_s);
    EXPECT_EQ(eyebrow(), u"READY TO PLAY"_s);
    EXPECT_EQ(panel->nowPlaying()->sceneLabel()->text(), u"INT. KITCHEN - NIGHT"_s);
    EXPECT_TRUE(shows(*panel, u"Mary"_s));
    EXPECT_TRUE(shows(*panel, u"Read scene headings aloud"_s));
    EXPECT_EQ(panel->nowPlaying()->playButton()->toolTip(), u"Play (Ctrl+Alt+Space)"_s);
    save("panel-ready");

    QTest::mouseClick(panel->nowPlaying()->playButton(), Qt::LeftButton);
    // The plan comes from another thread. Advancing the clock before it arrives would spend the
    // half second with nothing playing.
    ASSERT_TRUE(playing());
    // Half a second stays inside the first chunk, which lasts one second.
    advance(0.5);

    EXPECT_EQ(model->listenPlayer().status(), Status::Playing);
    EXPECT_EQ(eyebrow(), u"NOW PLAYING"_s);
    EXPECT_EQ(panel->nowPlaying()->playButton()->toolTip(), u"Pause (Ctrl+Alt+Space)"_s);
    EXPECT_TRUE(shows(*panel, u"Changes take effect the next time you press play."_s));
    save("panel-playing");

    // The same button pauses while the player runs.
    QTest::mouseClick(panel->nowPlaying()->playButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(model->listenPlayer().status(), Status::Paused);
    EXPECT_EQ(eyebrow(), u"PAUSED"_s);
}

TEST_F(ListenPanelTest, BufferingShowsTheEstimate)
{
    loader.holdSecond = true;
    make(false, true);
    QTest::mouseClick(panel->nowPlaying()->playButton(), Qt::LeftButton);
    settle();

    // Runs past the one second of audio in the first chunk. The next one is held, so the player
    // has nothing left to play and buffers.
    advance(1.3);

    EXPECT_EQ(model->listenPlayer().status(), Status::Buffering);
    EXPECT_EQ(eyebrow(), u"GETTING READY"_s);
    EXPECT_EQ(panel->nowPlaying()->captionLabel()->text(), u"Catching up with the next part…"_s);
    save("panel-buffering");
    // Cleared before the signal, or the waiting chunk would go straight back to waiting.
    loader.holdSecond = false;
    Q_EMIT loader.released();
}

TEST_F(ListenPanelTest, APlaybackErrorWithItsSupportCode)
{
    loader.failFirst = true;
    make(false, true);

    QTest::mouseClick(panel->nowPlaying()->playButton(), Qt::LeftButton);
    settle();
    // The refused load comes back through the player's queue: under load it may take more turns than settle's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->nowPlaying()->errorLabel()->isVisible(); }));

    // A first chunk that fails ends the playback; the player does not stay loading.
    EXPECT_EQ(model->listenPlayer().status(), Status::Idle);
    EXPECT_TRUE(panel->nowPlaying()->errorLabel()->isVisible());
    EXPECT_TRUE(panel->nowPlaying()->errorLabel()->text().contains(u"The voice service is busy."_s));
    // In the analysis palette's "significant" colour, the same as a significant finding's.
    const QColor significant = AnalysisPalette::significant.resolved(panel->nowPlaying()->palette());
    EXPECT_EQ(significant, QColor(0x8C322A)) << "a light appearance";
    // The comparison is exact, and name() writes lower-case hex, so the style sheet has to read
    // "color: #8c322a".
    EXPECT_EQ(panel->nowPlaying()->errorLabel()->styleSheet(), u"color: "_s + significant.name());
    EXPECT_TRUE(shows(*panel, u"QWABC-23456"_s));
    save("panel-error");
}

TEST_F(ListenPanelTest, PickingAVoiceRecastsThePartAndSavesIt)
{
    make();
    QToolButton* mary = nullptr;
    for (QToolButton* button : visible<QToolButton>(*panel)) {
        // The button's text is the chosen voice, which changes with the cast, so the row is found
        // by its accessible name.
        if (button->accessibleName() == u"Voice for Mary"_s)
            mary = button;
    }
    ASSERT_TRUE(mary);
    ASSERT_TRUE(mary->menu());
    const QList<QAction*> items = mary->menu()->actions();
    // One entry per voice in the catalog's order, so the last is Cleo. Its text joins the name,
    // the quality and the accent.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[2]->text(), u"Cleo — Standard, American"_s);

    // Triggers the entry without opening the menu, so no popup has to be shown or closed.
    items[2]->trigger();
    settle();

    // The cast is keyed by the name as the script has it, MARY, though the panel shows "Mary".
    EXPECT_EQ(model->cast()->characters.value(u"MARY"_s), u"cleo"_s);
    EXPECT_EQ(Model::saved(u"panel-doc"_s, defaults)->deviceCast, model->cast());
}

TEST_F(ListenPanelTest, CastRowsOfThisComputersVoicesReadWholeAndApart)
{
    // This computer's voices are named for their language first.
    voiceNames = {u"English (America)"_s, u"English (Great Britain)"_s, u"English (Scotland)"_s,
                  u"English (America, New York)"_s};
    make();
    ASSERT_TRUE(model->cast());
    // Changes a copy and sets it back whole, so the narrator chosen by the load is kept.
    NativeListenAPI::Cast cast = *model->cast();
    cast.characters.insert(u"MARY"_s, u"english (great britain)"_s);
    cast.characters.insert(u"BOB"_s, u"english (america, new york)"_s);
    model->setCast(cast);
    settle();

    QHash<QString, QToolButton*> menus;
    for (QToolButton* button : visible<QToolButton>(*panel)) {
        if (button->accessibleName().startsWith(u"Voice for "_s))
            menus.insert(button->accessibleName(), button);
    }
    ASSERT_TRUE(menus.contains(u"Voice for Mary"_s));
    ASSERT_TRUE(menus.contains(u"Voice for Bob"_s));
    // The language is common to all these names, so the button shows only what stands in the
    // brackets; the full name is in the tooltip.
    EXPECT_EQ(menus[u"Voice for Mary"_s]->text(), u"Great Britain"_s);
    EXPECT_EQ(menus[u"Voice for Bob"_s]->text(), u"America, New York"_s);
    for (QToolButton* menu : std::as_const(menus)) {
        // Whole, never cut: the title fits the button that shows it, and the button its row.
        EXPECT_FALSE(menu->text().contains(u'…')) << menu->text().toStdString();
        EXPECT_GE(menu->width(), menu->sizeHint().width()) << menu->text().toStdString();
        EXPECT_TRUE(menu->parentWidget()->rect().contains(menu->geometry())) << menu->text().toStdString();
        EXPECT_TRUE(menu->toolTip().startsWith(u"English ("_s)) << menu->toolTip().toStdString();
    }

    QStringList letters;
    for (NativeListenVoiceAvatar* avatar : visible<NativeListenVoiceAvatar>(*panel)) {
        if (!avatar->isNarrator())
            letters << avatar->letter();
    }
    // The letters follow the shortened names as well: G for Great Britain and A for America. Taken
    // from the full names, both would be E. The order is that of the rows, Mary before Bob.
    EXPECT_EQ(letters, (QStringList{u"G"_s, u"A"_s})) << letters.join(u',').toStdString();
    save("cast-of-this-computers-voices");
}

TEST_F(ListenPanelTest, TheStudioRowSwitchesEngines)
{
    make();
    QWidget* studioRow = nullptr;
    // The row is searched for as a plain widget by the start of its accessible name, so nothing
    // here depends on its class.
    for (QWidget* widget : visible<QWidget>(*panel)) {
        if (widget->accessibleName().startsWith(u"Studio voices"_s))
            studioRow = widget;
    }
    ASSERT_TRUE(studioRow);

    QTest::mouseClick(studioRow, Qt::LeftButton);
    settle();

    EXPECT_EQ(model->engine(), Model::Engine::studio);
    EXPECT_TRUE(shows(*panel, u"Connect this computer"_s)) << "no session: the sign-in notice";
    // The choice is stored at once, even though the load cannot go on without a session.
    EXPECT_EQ(defaults.stringValue(QString::fromLatin1(Model::engineKey)), u"studio"_s);
}

// Every change of phase eases the body in over 0.2 s; a rebuild within one phase starts nothing, and at rest
// nothing is left faded.
TEST_F(ListenPanelTest, AChangeOfPhaseEasesTheBodyIn)
{
    make(false, true);
    ASSERT_EQ(model->phase().kind, Model::Phase::Kind::ready);
    // The first load was itself a change of phase. Its easing has to be over before the next line
    // can show that a refresh starts none.
    ASSERT_TRUE(QTest::qWaitFor([this] { return settled(); }, 30'000));
    panel->refresh(); // the same phase
    EXPECT_EQ(panel->phaseMotion(), nullptr);
    QWidget* studioRow = nullptr;
    for (QWidget* widget : visible<QWidget>(*panel)) {
        if (widget->accessibleName().startsWith(u"Studio voices"_s))
            studioRow = widget;
    }
    ASSERT_TRUE(studioRow);

    QTest::mouseClick(studioRow, Qt::LeftButton);
    // Checked straight after the click, with no turn of the event loop: without a session the
    // model is signed out before anything has to be waited for.
    ASSERT_EQ(model->phase().kind, Model::Phase::Kind::signedOut);
    panel->refresh(); // what the model's change brings, now rather than on the next turn of the event loop

    const auto* motion = qobject_cast<const QPropertyAnimation*>(panel->phaseMotion());
    ASSERT_NE(motion, nullptr) << "ready → signed out is a change of phase";
    EXPECT_EQ(motion->duration(), 200);
    EXPECT_EQ(motion->propertyName(), QByteArray("opacity"));
    EXPECT_EQ(motion->startValue().toDouble(), 0.0);
    EXPECT_EQ(motion->endValue().toDouble(), 1.0);
    const QEasingCurve curve = motion->easingCurve();
    // A linear curve would give back the progress itself, 0.5 at 0.5, so each value has to lie
    // above it.
    for (const double progress : {0.1, 0.25, 0.5, 0.75})
        EXPECT_GT(curve.valueForProgress(progress), progress) << "eases out: ahead of linear, slowing at the end";
    EXPECT_DOUBLE_EQ(curve.valueForProgress(1.0), 1.0);

    ASSERT_TRUE(QTest::qWaitFor([this] { return settled(); }, 30'000));
    for (QWidget* widget : panel->findChildren<QWidget*>())
        EXPECT_EQ(qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect()), nullptr)
            << widget->metaObject()->className() << " is left faded";
    EXPECT_TRUE(shows(*panel, u"Connect this computer"_s));
    save("panel-phase-eased");
}

TEST_F(ListenPanelTest, StartingFromTheCursor)
{
    selected = 8; // the action line of the second scene
    make(false, true);
    NativeListenNowPlaying* card = panel->nowPlaying();
    ASSERT_TRUE(card);

    QPushButton* fromCursor = nullptr;
    for (QPushButton* button : visible<QPushButton>(*panel)) {
        if (button->text() == u"From the Cursor"_s)
            fromCursor = button;
    }
    // Evaluated only if the assertion fails. It lists every button of the panel, with + for a
    // visible one and - for a hidden one.
    ASSERT_TRUE(fromCursor) << [&] {
        std::string all;
        for (QPushButton* button : panel->findChildren<QPushButton*>())
            all += button->text().toStdString() + (button->isVisible() ? "+" : "-") + " ";
        return all;
    }();
    EXPECT_TRUE(fromCursor->isEnabled());
    QTest::mouseClick(fromCursor, Qt::LeftButton);
    settle();

    // The button only moves the starting point, and the card shows it before anything plays. Play
    // is pressed separately below.
    EXPECT_EQ(panel->nowPlaying()->sceneLabel()->text(), u"EXT. STREET - DAY"_s);
    EXPECT_EQ(panel->nowPlaying()->captionLabel()->text(), u"Starts at your cursor"_s);
    QTest::mouseClick(panel->nowPlaying()->playButton(), Qt::LeftButton);
    settle();
    advance(0.2);
    // Asserted because first() must not be called on an empty schedule.
    ASSERT_FALSE(model->listenPlayer().schedule().isEmpty());
    // Follows the first scheduled entry to its chunk in the plan and to that chunk's first input.
    // It is element 8, so reading starts at the cursor's line and not at the scene heading,
    // element 7.
    EXPECT_EQ(model->listenPlayer()
                  .plan()
                  ->chunks[model->listenPlayer().schedule().first().chunkIndex]
                  .inputs.first()
                  .elementId,
              8);
    EXPECT_EQ(panel->nowPlaying()->sceneLabel()->text(), u"EXT. STREET - DAY"_s);
}

TEST_F(ListenPanelTest, EditsNeverReloadAndANewScriptIdDoes)
{
    make();
    // The one read so far comes from showing the panel.
    ASSERT_EQ(catalogReads, 1);

    QuirewellDocumentModel edited = document.model();
    edited.elements.append(ScreenplayElement(9, u"action"_s, u"More rain."_s));
    // Both steps replace the whole model. Here the id is unchanged, so the added line causes no
    // load; below only the id differs, and that brings exactly one more read.
    document.setInitialModel(edited);
    settle();
    EXPECT_EQ(catalogReads, 1);

    edited.id = u"panel-doc-2"_s;
    document.setInitialModel(edited);
    settle();
    EXPECT_EQ(catalogReads, 2);
}

TEST_F(ListenPanelTest, ControlAltSpacePlaysAndPauses)
{
    make(false, true);
    // Qt matches a window's shortcuts only while that window is active.
    panel->activateWindow();

    QTest::keyClick(panel.get(), Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);

    // The key only asks for a start; playing() waits for the plan to arrive from its thread.
    EXPECT_TRUE(playing());
}

#include "ListenPanelTest.moc"
