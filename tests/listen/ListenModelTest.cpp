/*
 * Exercises NativeListenModel without a window: which engine it picks, how loads move its phase,
 * what it saves per document, and when a start reaches the player or is reported as failed. The
 * fixture's make() builds a model over members the fixture owns, such as a manual clock, a virtual
 * output and a settings file in a temporary folder. The model works through pointers to them, so a
 * test seeds them before the call that reads them. In particular studio() comes before make(),
 * which takes the service's address while building the client. Loads and starts are coroutines,
 * run to their end with waitForTask before the expectations.
 */
#include "listen/model/NativeListenModel.h"
#include "listen_optin/NativeListenAndAnalysisPreferences.h"
#include "listen/player/NativeListenVirtualOutput.h"
#include "listen/speech/NativeSpeechSynthesizer.h"

#include "platform/Defaults.h"
#include "platform/NativeAnalytics.h"
#include "service/NativeCloudNotifications.h"
#include "reporting/support/NativeSupportLog.h"

#include "support/AccessFakes.h"
#include "support/ManualClock.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Model = NativeListenModel;
using Engine = Model::Engine;
using Kind = Model::Phase::Kind;
using namespace NativeListenAPI;

namespace {

// The two lists run in parallel: names[i] and properties[i] belong to the same event, so a test
// that clears one must clear the other.
class Events final : public NativeAnalytics {
public:
    QStringList names;
    QList<NativeAnalyticsProperties> properties;
    void capture(const QString& event, const NativeAnalyticsProperties& p) override
    {
        names.append(event);
        properties.append(p);
    }
};

// Hands over one block of 441 samples and then the end, both before speak() returns, so no timer
// or thread has to run for an utterance to finish.
class QuickSynthesizer final : public NativeSpeechSynthesizer {
public:
    void speak(const Utterance&, Samples onSamples, End onEnd) override
    {
        onSamples(QList<float>(441, 0.1f));
        onEnd(false);
    }
};

ScreenplayElement element(qint64 id, const char* type, const char* text)
{
    return ScreenplayElement(id, QString::fromLatin1(type), QString::fromUtf8(text));
}

// Two speakers, MARY and BOB, with one line each. Tests count on that number, for the speakers of
// a load and for how many voices are enough, so a third speaker here changes their results.
QList<ScreenplayElement> script()
{
    return {element(1, "scene", "INT. KITCHEN - NIGHT"),
            element(2, "action", "Rain on the window."),
            element(3, "character", "MARY"),
            element(4, "dialogue", "Did you hear that?"),
            element(5, "scene", "EXT. STREET - DAY"),
            element(6, "character", "BOB"),
            element(7, "dialogue", "Hear what?")};
}

// Ids run from d1 in order: catalogOf(3, 1) offers d1, d2 and d3. The second argument sets only
// naturalCount; the voices themselves all stay "Standard".
NativeSpeechVoices::Catalog catalogOf(int count, int natural = 0)
{
    NativeSpeechVoices::Catalog catalog;
    for (int n = 1; n <= count; ++n)
        catalog.voices.append(Voice{u"d%1"_s.arg(n), u"Device %1"_s.arg(n), u"d"_s, {}, {}, {}, {}, {}, u"Standard"_s});
    catalog.naturalCount = natural;
    return catalog;
}

class ListenModelTest : public ::testing::Test {
protected:
    ListenModelTest()
        : defaults(folder.filePath(u"defaults.ini"_s))
        , preferences(defaults)
    {}

    std::unique_ptr<Model> make(const QString& documentID = u"doc-1"_s)
    {
        Model::Dependencies d;
        d.documentID = documentID;
        // Without studio() there is no service, and the client gets a loopback address, so a
        // request made by mistake stays on this machine.
        d.client = NativeCloudAPIClient(service ? service->baseUrl() : QUrl(u"http://127.0.0.1:9"_s), &network, {&log});
        d.credentials = &credentials;
        d.defaults = &defaults;
        d.analytics = &events;
        d.preferences = &preferences;
        // Reads the fixture's catalog when the model asks for it, not when make() runs, so a test
        // may replace the catalog up to the load.
        d.catalog = [this]() -> QCoro::Task<NativeSpeechVoices::Catalog> { co_return catalog; };
        d.player.clock = &clock;
        // Player and output share one clock. No test in this suite advances it, so playback stands
        // still after a start.
        d.player.output = std::make_unique<NativeListenVirtualOutput>(clock);
        d.player.synthesizer = &synthesizer;
        d.player.cache = nullptr;
        d.previewOutput = [this] { return std::make_unique<NativeListenVirtualOutput>(clock); };
        return std::make_unique<Model>(std::move(d));
    }

    // Call before make(): the model takes its engine from the stored setting when it is built. The
    // account is kept so that a test can address its user id or put its token back.
    void studio()
    {
        service = std::make_unique<ReferenceService>();
        account = service->signIn(u"writer@example.com"_s);
        credentials.setToken(account.token);
        defaults.setString(QString::fromLatin1(Model::engineKey), u"studio"_s);
    }

    // The order of these members matters. The folder must exist before defaults names a file in
    // it, and defaults before the preferences built on them; destruction then runs the other way
    // round.
    QTemporaryDir folder;
    Defaults defaults;
    NativeListenAndAnalysisPreferences preferences;
    std::unique_ptr<ReferenceService> service;
    ReferenceService::Account account;
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    InMemoryCredentials credentials;
    Events events;
    ManualClock clock;
    QuickSynthesizer synthesizer;
    NativeSpeechVoices::Catalog catalog = catalogOf(3, 1);
};

} // namespace

TEST_F(ListenModelTest, TheEngineComesFromTheDefaults)
{
    struct Case {
        std::optional<QString> stored;
        Engine engine;
    };
    // The unset case must come first, because the settings last through the loop and a later one
    // would find the value stored before it. The match is exact: "Studio" with a capital falls
    // back to the device.
    for (const Case& c : {Case{std::nullopt, Engine::onDevice}, Case{u"onDevice"_s, Engine::onDevice},
                          Case{u"Studio"_s, Engine::onDevice}, Case{u"studio"_s, Engine::studio}}) {
        if (c.stored)
            defaults.setString(QString::fromLatin1(Model::engineKey), *c.stored);
        EXPECT_EQ(make()->engine(), c.engine) << c.stored.value_or(u"none"_s).toStdString();
    }
}

TEST_F(ListenModelTest, AnOnDeviceLoadPlansAndSaves)
{
    auto model = make();
    // Building a model for a document without a record writes none; the first load does.
    EXPECT_FALSE(defaults.contains(Model::savedKey(u"doc-1"_s)));

    waitForTask(model->load(script()));

    EXPECT_EQ(model->phase().kind, Kind::ready);
    EXPECT_EQ(model->voices().size(), 3);
    EXPECT_EQ(model->speakers().size(), 2);
    EXPECT_GT(model->characters(), 0);
    ASSERT_TRUE(model->cast());
    EXPECT_EQ(model->cast()->narrator, u"d1"_s) << "the fresh cast's narrator is the first installed voice";
    EXPECT_TRUE(model->canStart());
    const auto record = Model::saved(u"doc-1"_s, defaults);
    ASSERT_TRUE(record);
    // A record holds one cast per engine. A load on this computer fills deviceCast and leaves
    // cast, the studio one, unset.
    EXPECT_EQ(record->deviceCast, model->cast());
    EXPECT_FALSE(record->cast);
}

TEST_F(ListenModelTest, NoEnglishVoicesIsItsOwnMessage)
{
    catalog = {};
    auto model = make();

    waitForTask(model->load(script()));

    EXPECT_EQ(model->phase(), Model::Phase::unavailable(u"This computer has no English voices."_s));
    // An empty catalog still counts as read: deviceCatalog() has a value with no voices in it,
    // whereas it stays unset when nothing was loaded.
    ASSERT_TRUE(model->deviceCatalog());
    EXPECT_TRUE(model->deviceCatalog()->voices.isEmpty());
}

TEST_F(ListenModelTest, NothingLoadsWhileListenAndAnalysisAreOff)
{
    preferences.setOnThisComputer(false);
    auto model = make();

    waitForTask(model->load(script()));

    // load() gives up before it asks for the catalog, so the phase is idle and not unavailable.
    EXPECT_EQ(model->phase().kind, Kind::idle);
    EXPECT_FALSE(model->deviceCatalog());
}

TEST_F(ListenModelTest, ASavedRecordIsWrittenBackAndRestoredPerEngine)
{
    // The studio cast comes first and the device cast second, the reverse of their order in the
    // JSON below.
    const Model::Saved record{Cast{u"s1"_s, {}}, Cast{u"d2"_s, {{u"MARY"_s, u"d3"_s}}}, Options{true, true}};
    defaults.setData(
        Model::savedKey(u"doc-1"_s),
        QByteArray(
            R"({"deviceCast":{"narrator":"d2","characters":{"MARY":"d3"}},"cast":{"narrator":"s1","characters":{}},"options":{"readSceneHeadings":true,"freeFormDirection":true},"extra":1})"));

    auto model = make();

    // No load has run yet. Building the model has read the record and written it back in its own
    // encoding, which drops the unknown "extra" key.
    EXPECT_EQ(defaults.dataValue(Model::savedKey(u"doc-1"_s)), record.encoded());
    EXPECT_EQ(model->cast(), record.deviceCast);
    EXPECT_EQ(model->options(), record.options);
    // Switching swaps in the other engine's saved cast even though the load ends signed out. The
    // device cast is kept meanwhile, so MARY still has d3 on the way back.
    waitForTask(model->choose(Engine::studio, script()));
    EXPECT_EQ(model->cast(), record.cast);
    EXPECT_EQ(model->phase().kind, Kind::signedOut);
    waitForTask(model->choose(Engine::onDevice, script()));
    EXPECT_EQ(model->cast()->characters.value(u"MARY"_s), u"d3"_s);
}

TEST_F(ListenModelTest, SavedRecords)
{
    struct Case {
        const char* json;
        bool reads;
        bool studioCast;
    };
    // A cast may be absent or null, but options must be there. A cast without its characters
    // spoils the whole record instead of being dropped: the fourth case has good options and still
    // doesn't read.
    for (const Case& c :
         {Case{R"({"options":{"readSceneHeadings":false,"freeFormDirection":false}})", true, false},
          Case{R"({"cast":null,"options":{"readSceneHeadings":false,"freeFormDirection":false}})", true, false},
          Case{R"({"cast":{"narrator":"a","characters":{}}})", false, false},
          Case{R"({"cast":{"narrator":"a"},"options":{"readSceneHeadings":false,"freeFormDirection":false}})", false,
               false},
          Case{"not json", false, false}}) {
        defaults.setData(Model::savedKey(u"x"_s), QByteArray(c.json));
        const auto record = Model::saved(u"x"_s, defaults);
        EXPECT_EQ(record.has_value(), c.reads) << c.json;
        if (record)
            EXPECT_EQ(record->cast.has_value(), c.studioCast) << c.json;
    }
}

TEST_F(ListenModelTest, MovingRecords)
{
    // "B" is not a readable record, yet it holds its place below: what counts is that the key has
    // data, not that the data parses.
    defaults.setData(Model::savedKey(u"b"_s), "B");
    Model::moveSaved(u"a"_s, u"b"_s, defaults);
    EXPECT_EQ(defaults.dataValue(Model::savedKey(u"b"_s)), QByteArray("B")) << "nothing under the old id";

    defaults.setData(Model::savedKey(u"a"_s), "A");
    Model::moveSaved(u"a"_s, u"b"_s, defaults);
    EXPECT_EQ(defaults.dataValue(Model::savedKey(u"b"_s)), QByteArray("B")) << "a record under the new id stays";
    // The old key goes even when its record lost to the one under the new id.
    EXPECT_FALSE(defaults.contains(Model::savedKey(u"a"_s)));

    auto model = make(u"c"_s);
    // adopt() changes the id that later saves go to. Setting the options saves at once, so the
    // record appears under d and nothing is left under c.
    model->adopt(u"d"_s);
    model->setOptions(Options{true, false});
    EXPECT_FALSE(defaults.contains(Model::savedKey(u"c"_s)));
    EXPECT_TRUE(defaults.contains(Model::savedKey(u"d"_s)));
}

TEST_F(ListenModelTest, VoicesForParts)
{
    auto model = make();
    waitForTask(model->load(script()));
    // setCast() keeps an id that no voice has. voice() looks ids up among the voices on offer,
    // which is why the load comes first, and finds nothing for "gone" instead of falling back to
    // the narrator.
    model->setCast(Cast{u"d1"_s, {{u"MARY"_s, u"d2"_s}, {u"BOB"_s, u"gone"_s}}});

    EXPECT_EQ(model->voice(std::nullopt)->voiceId, u"d1"_s);
    EXPECT_EQ(model->voice(u"MARY"_s)->voiceId, u"d2"_s);
    EXPECT_FALSE(model->voice(u"BOB"_s)) << "a voice no longer offered";
    EXPECT_FALSE(model->voice(u"NOBODY"_s));
    EXPECT_EQ(Model::saved(u"doc-1"_s, defaults)->deviceCast, model->cast()) << "setting the cast saves it";
}

TEST_F(ListenModelTest, SuggestingMoreVoices)
{
    struct Case {
        int voices;
        int natural;
        bool suggests;
    };
    // Two speakers and a narrator make three parts. Two voices are too few, three are enough, and
    // five still bring the suggestion when none of them is counted as natural.
    for (const Case c : {Case{2, 1, true}, Case{3, 1, false}, Case{5, 0, true}}) {
        catalog = catalogOf(c.voices, c.natural);
        auto model = make();
        waitForTask(model->load(script())); // two speakers
        EXPECT_EQ(model->suggestsMoreVoices(), c.suggests) << c.voices << " " << c.natural;
    }
}

TEST_F(ListenModelTest, AStartWithoutChunksReportsItStartedAndLeavesThePlayer)
{
    auto model = make();

    // A transition alone gives nothing to read, so the plan has no chunks. The start is still
    // reported, but the player is never given the plan.
    waitForTask(model->play({element(1, "transition", "CUT TO:")}, std::nullopt));

    EXPECT_EQ(events.names, QStringList({u"listen_started"_s}));
    // Analytics writes on_device where the stored setting says onDevice.
    EXPECT_EQ(events.properties[0].value(u"voices"_s).text, u"on_device"_s);
    EXPECT_FALSE(model->listenPlayer().plan());
    EXPECT_FALSE(model->preparing());
}

TEST_F(ListenModelTest, AStartHandsThePlanToThePlayer)
{
    auto model = make();

    // No element has the id 777, so the start falls back to the first chunk.
    waitForTask(model->play(script(), 777));

    ASSERT_TRUE(model->listenPlayer().plan());
    EXPECT_EQ(model->listenPlayer().chunkIndex(), 0);
    // play() ends once the plan is handed over and does not wait for audio, hence still loading.
    EXPECT_EQ(model->listenPlayer().status(), DocumentListenPlayer::Status::Loading);
    model->listenPlayer().stop();
}

TEST_F(ListenModelTest, AStudioStartBeforeAnyLoadDoesNotStart)
{
    studio();
    auto model = make();

    // On this computer play() works without an earlier load; with studio voices it does not. It
    // reports only the failure, never a start, and must leave preparing() false.
    waitForTask(model->play(script(), std::nullopt));

    EXPECT_EQ(model->playError(), QString::fromUtf8(Model::didNotStart));
    EXPECT_EQ(events.names, QStringList({u"listen_failed"_s}));
    EXPECT_FALSE(model->preparing());
}

TEST_F(ListenModelTest, AStudioLoadWithTheServiceAndItsAllowance)
{
    studio();
    service->sendJson("POST", "/__control/listen", QJsonObject{{u"userId"_s, account.userId}, {u"remaining"_s, 0}});
    auto model = make();

    waitForTask(model->load(script()));

    EXPECT_EQ(model->phase().kind, Kind::ready);
    // Four voices come from the service; the fixture's own catalog has three.
    EXPECT_EQ(model->voices().size(), 4);
    ASSERT_TRUE(model->allowance());
    EXPECT_EQ(model->allowance()->remaining, 0);
    // A spent allowance does not make the load fail. The phase is ready, but the player is limited
    // to audio it already has cached.
    EXPECT_TRUE(model->listenPlayer().cachedOnly());
    EXPECT_EQ(model->listenPlayer().performance(), u"reference-1"_s);
}

TEST_F(ListenModelTest, StudioFailures)
{
    studio();
    credentials.setToken(u"not-a-session"_s);
    auto model = make();
    waitForTask(model->load(script()));
    // A refused session is a matter of signing in, not a failure, so no event is sent.
    EXPECT_EQ(model->phase().kind, Kind::signedOut);
    EXPECT_TRUE(events.names.isEmpty());

    credentials.setToken(account.token);
    ReferenceService::Fault fault;
    fault.path = "/api/listen/voices";
    fault.status = 500;
    fault.headers = {{"X-Request-Id", "QWABC-23456"}};
    service->addFault(fault);
    waitForTask(model->load(script()));

    EXPECT_EQ(model->phase(), Model::Phase::unavailable(QString::fromUtf8(Model::studioUnavailable)));
    // The support code is the answer's X-Request-Id.
    EXPECT_EQ(model->unavailableSupportCode(), u"QWABC-23456"_s);
    EXPECT_EQ(events.names, QStringList({u"listen_failed"_s}));
    EXPECT_EQ(events.properties[0].value(u"voices"_s).text, u"studio"_s);
}

TEST_F(ListenModelTest, AStudioFailureIsNamedByTheApplicationsFailureCategories)
{
    studio();
    auto model = make();
    struct Case {
        int status;
        const char* failure;
    };
    // The faults differ only in their status, so the category has to follow from it. One model
    // serves all the cases, so a failed load must not block the next.
    for (const Case c : {Case{504, "timeout"}, Case{429, "limit"}, Case{413, "validation"}, Case{410, "expired"}}) {
        events.names.clear();
        events.properties.clear();
        ReferenceService::Fault fault;
        fault.path = "/api/listen/voices";
        fault.status = c.status;
        service->addFault(fault);

        waitForTask(model->load(script()));

        // Asserted because properties[0] is read next and would be out of range without an event.
        ASSERT_EQ(events.names, QStringList({u"listen_failed"_s})) << c.status;
        EXPECT_EQ(events.properties[0].value(u"failure"_s),
                  NativeAnalyticsValue::member(QString::fromLatin1(c.failure)))
            << c.status;
        EXPECT_EQ(events.properties[0].value(u"voices"_s), NativeAnalyticsValue::member(u"studio"_s));
    }
}

TEST_F(ListenModelTest, ChoosingTheChosenEngineDoesNothing)
{
    auto model = make();
    waitForTask(model->load(script()));

    waitForTask(model->choose(Engine::onDevice, script()));

    EXPECT_EQ(model->phase().kind, Kind::ready);
}

TEST_F(ListenModelTest, ForbiddingStudioVoicesMovesToThisComputer)
{
    studio();
    auto model = make();

    model->setStudioAllowed(false, script());
    // The move and its load go on through the event loop with no task to wait for. Both conditions
    // are needed, since the engine can change before the load is ready.
    QTest::qWaitFor([&] { return model->engine() == Engine::onDevice && model->phase().kind == Kind::ready; }, 10'000);

    EXPECT_EQ(model->engine(), Engine::onDevice);
    // A valid session is in place, so only the ban holds this back.
    waitForTask(model->choose(Engine::studio, script()));
    EXPECT_EQ(model->engine(), Engine::onDevice) << "studio voices stay forbidden";
}

TEST_F(ListenModelTest, PreviewsToggle)
{
    auto model = make();
    waitForTask(model->load(script()));
    const Voice voice = model->voices().first();
    const Voice other = model->voices().last();

    model->togglePreview(voice, u"MARY"_s);
    EXPECT_EQ(model->previewingVoiceID(), voice.voiceId);
    // One preview at a time: another voice takes over from the running one, and the same voice
    // again stops it.
    model->togglePreview(other, std::nullopt);
    EXPECT_EQ(model->previewingVoiceID(), other.voiceId);
    model->togglePreview(other, std::nullopt);
    EXPECT_FALSE(model->previewingVoiceID());
    Voice studioVoice = voice;
    EXPECT_TRUE(model->canPreview(studioVoice)) << "every voice on this computer";
    EXPECT_FALSE(model->canPreview(std::nullopt));
}

TEST_F(ListenModelTest, AnInvalidationDuringALoadDropsWhatArrivesAfterIt)
{
    NativeCloudNotifications gate; // any object with a plain signal
    bool open = false;
    // Built by hand instead of with make(), because the catalog has to be held back until the test
    // lets it go.
    Model::Dependencies d;
    d.documentID = u"doc-1"_s;
    d.credentials = &credentials;
    d.defaults = &defaults;
    d.preferences = &preferences;
    d.catalog = [&]() -> QCoro::Task<NativeSpeechVoices::Catalog> {
        if (!open)
            co_await qCoro(&gate, &NativeCloudNotifications::documentLineageNeeded);
        co_return catalog;
    };
    d.player.clock = &clock;
    d.player.output = std::make_unique<NativeListenVirtualOutput>(clock);
    Model model(std::move(d));
    // A QCoro task runs at once up to its first suspension, so the phase is already loading when
    // load() returns, with the catalog still waiting on the gate.
    auto loading = model.load(script());
    EXPECT_EQ(model.phase().kind, Kind::loading);

    model.raiseGeneration();
    open = true;
    gate.postDocumentLineageNeeded();
    waitForTask(std::move(loading));

    // The outdated load writes nothing when it resumes: no catalog, no voices and no phase, which
    // stays as load() set it on the way in.
    EXPECT_EQ(model.phase().kind, Kind::loading);
    EXPECT_FALSE(model.deviceCatalog());
    EXPECT_TRUE(model.voices().isEmpty());
}

TEST(ListenModelSampleTest, SamplesPlayOnlyFromSafeAddresses)
{
    struct Case {
        const char* url;
        bool plays;
    };
    // Any host will do over https, but plain http only for this machine, by number or by name.
    // Strict parsing keeps QUrl from repairing "not a url", so it arrives as an invalid address.
    for (const Case c :
         {Case{"https://cdn.example.com/a.mp3", true}, Case{"http://cdn.example.com/a.mp3", false},
          Case{"http://127.0.0.1:8080/a.mp3", true}, Case{"http://localhost/a.mp3", true},
          Case{"file:///etc/passwd", false}, Case{"ftp://example.com/a.mp3", false}, Case{"not a url", false}})
        EXPECT_EQ(Model::isPlayableSampleAddress(QUrl(QString::fromLatin1(c.url), QUrl::StrictMode)), c.plays) << c.url;
}
