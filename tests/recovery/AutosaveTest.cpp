/*
 * Checks autosaving from the stored choice to the single document. The preferences read and clamp
 * the stored values, then pass the outcome to a scheduler and to the process-wide AutosaveInPlace
 * switch. The scheduler asks changed documents to save at each interval and ends a cycle once they
 * have answered. Fakes stand on both sides: one records how the scheduler is configured, the other
 * holds each save's callback until the test answers it. Time is moved by a manual clock, and
 * stored values live in temporary directories.
 */
#include "RecoveryTestSupport.h"

#include "platform/Defaults.h"
#include "recovery/AutosaveInPlace.h"
#include "recovery/AutosaveIntervalControl.h"
#include "recovery/AutosavePreferences.h"
#include "recovery/PeriodicAutosaveScheduler.h"
#include "support/ManualClock.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

namespace {

// The same keys the preferences use, so a test can fill and read the store directly, past the
// class it checks.
const QString enabledKey = QString::fromLatin1(AutosavePreferences::enabledKey);
const QString intervalKey = QString::fromLatin1(AutosavePreferences::intervalMinutesKey);
const QString onboardingKey = QString::fromLatin1(AutosavePreferences::onboardingCompletedKey);

// Keeps the arguments of each configure() call in order and starts no timer.
class RecordingScheduler final : public PeriodicAutosaveScheduling {
public:
    void configure(bool enabled, double interval) override { calls.append({enabled, interval}); }
    QList<std::pair<bool, double>> calls;
};

// Documents whose autosaves finish when the test says so.
class FakeDocuments final : public AutosaveDocuments {
public:
    QList<QObject*> openDocuments() const override { return documents; }
    bool hasUnautosavedChanges(QObject* document) const override { return changed.contains(document); }
    // Only stores the callback, so several saves can be open at once and be answered in any order.
    void autosave(QObject* document, Done done) override
    {
        asked.append(document);
        pending.append({document, std::move(done)});
    }
    void presentError(QObject* document, const Failure& failure) override { shown.append({document, failure.message}); }

    // Answers the oldest open save of the document; without a failure it counts as a success.
    // Having none open fails the test.
    void finish(QObject* document, std::optional<Failure> failure = std::nullopt)
    {
        for (qsizetype i = 0; i < pending.size(); ++i) {
            if (pending[i].first == document) {
                Done done = std::move(pending[i].second);
                // Removed before the callback runs, because the callback may ask for another save
                // and so change the list.
                pending.removeAt(i);
                done(failure);
                return;
            }
        }
        ADD_FAILURE() << "no autosave to finish";
    }

    QList<QObject*> documents;
    QSet<QObject*> changed;
    // The whole history of requests, whereas pending holds only those not answered yet. Entries
    // are compared by address and not dereferenced, so a deleted document may stay in either.
    QList<QObject*> asked;
    QList<std::pair<QObject*, Done>> pending;
    QList<std::pair<QObject*, QString>> shown;
};

} // namespace

class AutosavePreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The switch belongs to the process and not to the fixture, so it is reset before and
        // after each test to keep an earlier answer out.
        AutosaveInPlace::reset();
    }
    void TearDown() override { AutosaveInPlace::reset(); }

    // Must stay declared before m_defaults, which uses its path when it is constructed.
    QTemporaryDir m_dir;
    Defaults m_defaults{m_dir.path() + u"/defaults.ini"_s};
    RecordingScheduler m_scheduler;
};

TEST_F(AutosavePreferencesTest, TheStoredChoiceCountsOnlyAfterOnboarding)
{
    struct Case {
        const char* name;
        std::optional<bool> enabled;
        std::optional<QString> interval;
        std::optional<bool> onboarded;
        bool expectEnabled;
        int expectMinutes;
    };
    // Autosave is on only if both the choice and the onboarding flag are stored as true. Minutes
    // are kept within 1 to 120: 500 gives 120, while 0 and -3 give 1. A text that is no number
    // also gives 1, but a missing interval gives 15.
    const QList<Case> cases{
        {"nothing stored", {}, {}, {}, false, 15},
        {"on, never asked", true, u"30"_s, {}, false, 30},
        {"on, asked", true, u"30"_s, true, true, 30},
        {"off, asked", false, u"30"_s, true, false, 30},
        {"on, question not answered", true, u"30"_s, false, false, 30},
        {"on, asked, no interval", true, {}, true, true, 15},
        {"interval too long", true, u"500"_s, true, true, 120},
        {"interval zero", true, u"0"_s, true, true, 1},
        {"interval negative", true, u"-3"_s, true, true, 1},
        {"interval not a number", true, u"soon"_s, true, true, 1},
    };
    for (const Case& c : cases) {
        // Each case has its own store, and the switch is reset below, so nothing carries over from
        // the case before.
        QTemporaryDir dir;
        Defaults defaults(dir.path() + u"/defaults.ini"_s);
        // Written only if the case gives a value, so an empty optional tests a key that is missing
        // and not one stored as false.
        if (c.enabled)
            defaults.setBool(enabledKey, *c.enabled);
        if (c.interval)
            defaults.setString(intervalKey, *c.interval);
        if (c.onboarded)
            defaults.setBool(onboardingKey, *c.onboarded);
        AutosaveInPlace::reset();
        RecordingScheduler scheduler;

        const AutosavePreferences preferences(defaults, true, &scheduler);

        EXPECT_EQ(preferences.isEnabled(), c.expectEnabled) << c.name;
        EXPECT_EQ(preferences.intervalMinutes(), c.expectMinutes) << c.name;
        // The delay is in seconds, so 30 minutes give 1800; while autosave is off it is 0.
        EXPECT_EQ(preferences.effectiveDelay(), c.expectEnabled ? c.expectMinutes * 60.0 : 0.0) << c.name;
        EXPECT_EQ(AutosaveInPlace::isEnabled(defaults), c.expectEnabled) << c.name;
        // Compares the whole list: construction alone must configure the scheduler, and exactly
        // once.
        EXPECT_EQ(scheduler.calls, (QList<std::pair<bool, double>>{{c.expectEnabled, preferences.effectiveDelay()}}))
            << c.name;
        EXPECT_EQ(defaults.boolValue(enabledKey), c.enabled) << c.name << ": reading never rewrites";
    }
}

TEST_F(AutosavePreferencesTest, IntervalsAreKeptInRangeWhenSet)
{
    AutosavePreferences preferences(m_defaults, true, &m_scheduler);
    QList<int> seen;
    QObject::connect(&preferences, &AutosavePreferences::intervalMinutesChanged, [&](int m) { seen.append(m); });

    for (const auto& [given, kept] : QList<std::pair<int, int>>{{0, 1}, {-4, 1}, {500, 120}, {120, 120}, {7, 7}}) {
        preferences.setIntervalMinutes(given);

        EXPECT_EQ(preferences.intervalMinutes(), kept) << given;
        EXPECT_EQ(m_defaults.intValue(intervalKey), kept) << given;
    }
    // A value out of range is announced twice, first as given and then as kept: 0 gives 0 and 1,
    // 500 gives 500 and 120. Setting 120 again announces nothing, and 7 is in range and comes
    // once.
    EXPECT_EQ(seen, (QList<int>{0, 1, -4, 1, 500, 120, 7}));
}

TEST_F(AutosavePreferencesTest, OnboardingStoresTheAnswerAndStartsTheTimer)
{
    m_defaults.setBool(enabledKey, true);
    // Off although true is stored, because the onboarding question has no answer yet. Completing
    // the onboarding below has to replace this earlier answer.
    EXPECT_FALSE(AutosaveInPlace::isEnabled(m_defaults)); // read before any preferences exist
    AutosavePreferences preferences(m_defaults, true, &m_scheduler);

    preferences.completeOnboarding(true, 200);

    EXPECT_TRUE(preferences.onboardingCompleted());
    EXPECT_EQ(m_defaults.boolValue(onboardingKey), true);
    EXPECT_EQ(m_defaults.boolValue(enabledKey), true);
    EXPECT_EQ(m_defaults.intValue(intervalKey), 120);
    EXPECT_TRUE(AutosaveInPlace::isEnabled(m_defaults));
    // The 200 minutes given were clamped to 120, and 120 * 60 = 7200 seconds.
    EXPECT_EQ(m_scheduler.calls.last(), (std::pair<bool, double>{true, 7200.0}));

    preferences.setEnabled(false);

    EXPECT_FALSE(AutosaveInPlace::isEnabled(m_defaults));
    EXPECT_EQ(m_scheduler.calls.last(), (std::pair<bool, double>{false, 0.0}));
}

TEST_F(AutosavePreferencesTest, PreferencesThatDoNotApplyOnlyStore)
{
    // Set explicitly, so that preferences which wrongly applied their choice would show as a
    // change to true.
    AutosaveInPlace::setEnabled(false);
    // With false as second argument the preferences only store, even though a scheduler is handed
    // in.
    AutosavePreferences preferences(m_defaults, false, &m_scheduler);

    preferences.completeOnboarding(true, 10);

    EXPECT_TRUE(m_scheduler.calls.isEmpty());
    EXPECT_FALSE(AutosaveInPlace::isEnabled(m_defaults));
    EXPECT_EQ(m_defaults.intValue(intervalKey), 10);
    EXPECT_EQ(m_defaults.boolValue(enabledKey), true);
}

class PeriodicAutosaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_scheduler.setDocuments(m_documents);
        for (QObject& document : m_objects)
            m_documents->documents.append(&document);
    }

    // Declared before the scheduler, which takes the clock in its initialiser.
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    PeriodicAutosaveScheduler m_scheduler{m_clock};
    std::shared_ptr<FakeDocuments> m_documents = std::make_shared<FakeDocuments>();
    QObject m_objects[3];
};

TEST_F(PeriodicAutosaveTest, TheTimerRunsAtTheIntervalWithItsToleranceAndStopsWhenOff)
{
    // One changed document of the three, so each cycle adds exactly one request to the count. The
    // fake leaves it marked as changed after a save.
    m_documents->changed = {&m_objects[0]};
    m_scheduler.configure(true, 900);
    // For 60 seconds the test below expects 1.2, which is 2% of the interval; 2% of 900 would be
    // 18, but 5 is expected here.
    EXPECT_EQ(m_scheduler.tolerance(), 5.0);

    m_clock->advance(899);
    EXPECT_TRUE(m_documents->asked.isEmpty());
    m_clock->advance(1);
    EXPECT_EQ(m_documents->asked.size(), 1);
    // Answered so that the document is free again; one still saving would be skipped by the next
    // cycle.
    m_documents->finish(&m_objects[0]);

    // A new interval counts from the change.
    m_clock->advance(500);
    // 500 of the 900 seconds had passed. They do not count towards the new interval: nothing
    // happens 59 seconds after the change, and the save comes at 60.
    m_scheduler.configure(true, 60);
    EXPECT_EQ(m_scheduler.tolerance(), 1.2);
    m_clock->advance(59);
    EXPECT_EQ(m_documents->asked.size(), 1);
    m_clock->advance(1);
    EXPECT_EQ(m_documents->asked.size(), 2);
    m_documents->finish(&m_objects[0]);

    m_scheduler.configure(false, 0);
    m_clock->advance(3600);
    EXPECT_EQ(m_documents->asked.size(), 2);
    EXPECT_FALSE(m_scheduler.scheduledInterval().has_value());
    EXPECT_EQ(m_clock->pendingCount(), 0);
    // An interval of zero starts no timer even when autosave is enabled.
    m_scheduler.configure(true, 0);
    EXPECT_EQ(m_clock->pendingCount(), 0);
}

TEST_F(PeriodicAutosaveTest, ADocumentStillSavingIsSkippedAndACycleEndsWhenAllHaveAnswered)
{
    m_documents->changed = {&m_objects[0], &m_objects[2]};
    int cycles = 0;

    m_scheduler.runAutosaveCycle([&] { ++cycles; });
    EXPECT_EQ(m_documents->asked, (QList<QObject*>{&m_objects[0], &m_objects[2]}));
    m_documents->finish(&m_objects[2]);
    // The first document is still saving and is skipped; the third has answered and still counts
    // as changed, so it is asked again. The requests are therefore 0, 2, 2.
    m_scheduler.runAutosaveCycle([&] { ++cycles; });

    EXPECT_EQ(m_documents->asked, (QList<QObject*>{&m_objects[0], &m_objects[2], &m_objects[2]}));
    // Both cycles are open: the first waits for document 0, the second for its own request to
    // document 2. Each answer below ends one of them.
    EXPECT_EQ(cycles, 0);
    m_documents->finish(&m_objects[0]);
    EXPECT_EQ(cycles, 1);
    m_documents->finish(&m_objects[2]);
    EXPECT_EQ(cycles, 2);
    EXPECT_EQ(m_scheduler.documentsBeingSavedCount(), 0);
}

TEST_F(PeriodicAutosaveTest, NothingToSaveEndsTheCycleAtOnce)
{
    bool done = false;

    // No document is marked as changed, so the callback has to run before the call returns.
    m_scheduler.runAutosaveCycle([&] { done = true; });

    EXPECT_TRUE(done);
    EXPECT_TRUE(m_documents->asked.isEmpty());
}

TEST_F(PeriodicAutosaveTest, EachFailureShowsOnItsDocumentAndCancellationsNowhere)
{
    m_documents->changed = {&m_objects[0], &m_objects[1], &m_objects[2]};
    int cycles = 0;
    m_scheduler.runAutosaveCycle([&] { ++cycles; });

    m_documents->finish(&m_objects[0], AutosaveDocuments::Failure{u"The disk is full."_s, false});
    // The second field marks a cancellation: it answers the cycle like any other result but is not
    // shown.
    m_documents->finish(&m_objects[1], AutosaveDocuments::Failure{u"Cancelled."_s, true});
    EXPECT_EQ(cycles, 0);
    m_documents->finish(&m_objects[2], AutosaveDocuments::Failure{u"The file is locked."_s, false});

    EXPECT_EQ(cycles, 1);
    EXPECT_EQ(m_documents->shown,
              (QList<std::pair<QObject*, QString>>{{&m_objects[0], u"The disk is full."_s},
                                                   {&m_objects[2], u"The file is locked."_s}}));
}

TEST_F(PeriodicAutosaveTest, ADocumentGoneBeforeItsAnswerNeitherShowsNorStaysBusy)
{
    auto* transient = new QObject;
    // Replaces the fixture's documents with one on the heap, which the test can delete while its
    // save is open.
    m_documents->documents = {transient};
    m_documents->changed = {transient};
    bool done = false;
    m_scheduler.runAutosaveCycle([&] { done = true; });

    delete transient;
    // The fake finds the entry by the old address alone. The failure is no cancellation, so it
    // would be shown if the document still existed.
    m_documents->finish(transient, AutosaveDocuments::Failure{u"Lost."_s, false});

    EXPECT_TRUE(done);
    EXPECT_TRUE(m_documents->shown.isEmpty());
    EXPECT_EQ(m_scheduler.documentsBeingSavedCount(), 0);
}

TEST(AutosaveIntervalControl, ShowsTheUnitAndPassesWhatIsTypedOn)
{
    AutosaveIntervalControl control(u"Save every"_s, 1);
    // Fixed, so that the texts checked below do not depend on the machine's locale.
    control.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    QList<int> received;
    QObject::connect(&control, &AutosaveIntervalControl::minutesChanged, [&](int m) { received.append(m); });

    EXPECT_EQ(control.field()->text(), u"1"_s);
    EXPECT_EQ(control.unitText(), u"minute"_s);
    // One minute is the lowest value, so there is nothing to step down to.
    EXPECT_FALSE(control.stepDownButton()->isEnabled());

    control.stepUpButton()->click();
    EXPECT_EQ(control.field()->text(), u"2"_s);
    EXPECT_EQ(control.unitText(), u"minutes"_s);

    control.field()->setText(u"500"_s);
    // Setting the text from code does not make a QLineEdit report the end of editing, so the
    // signal is sent by hand.
    Q_EMIT control.field()->editingFinished();
    // The control passes 500 on as typed; keeping to the range is left to the preferences.
    EXPECT_EQ(control.minutes(), 500);
    EXPECT_EQ(received, (QList<int>{2, 500}));
}

TEST(AutosaveIntervalControl, BoundToThePreferencesTheTypedValueIsClamped)
{
    QTemporaryDir dir;
    Defaults defaults(dir.path() + u"/defaults.ini"_s);
    // Store only and without a scheduler: this test is about values going back and forth.
    AutosavePreferences preferences(defaults, false, nullptr);
    AutosaveIntervalControl control(u"Save every"_s, preferences.intervalMinutes());
    QObject::connect(&control, &AutosaveIntervalControl::minutesChanged, &preferences,
                     &AutosavePreferences::setIntervalMinutes);
    // Closes the circle: the typed 500 goes to the preferences, which keep 120 and announce it,
    // and this connection brings 120 back into the field. Without it the field would go on showing
    // 500.
    QObject::connect(&preferences, &AutosavePreferences::intervalMinutesChanged, &control,
                     &AutosaveIntervalControl::setMinutes);

    control.field()->setText(u"500"_s);
    Q_EMIT control.field()->editingFinished();

    EXPECT_EQ(preferences.intervalMinutes(), 120);
    EXPECT_EQ(control.minutes(), 120);
    EXPECT_EQ(control.field()->text(), u"120"_s);
}
