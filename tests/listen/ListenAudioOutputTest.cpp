// Listen through the computer's audio output for real: a PulseAudio server of the test's own, whose only
// output is a null sink, and this program run again as its client in a child, so that the panel plays
// this computer's espeak-ng voices through the same Qt Multimedia output the application uses.
#include "listen/model/NativeListenModel.h"
#include "listen/player/NativeListenPlayer.h"
#include "listen/views/NativeListenNowPlaying.h"
#include "listen/views/NativeListenPanel.h"
#include "listen_optin/NativeListenAndAnalysisPreferences.h"

#include "document/ScreenplayDocument.h"
#include "platform/Defaults.h"
#include "reporting/support/NativeSupportLog.h"

#include "support/AccessFakes.h"
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Model = NativeListenModel;
using Status = DocumentListenPlayer::Status;

namespace {

const QByteArray childMode = "QW_LISTEN_PULSE_CHILD";
constexpr int soundWait = 20'000;

// A PulseAudio server in a folder of its own: no hardware, one null sink, clients on a socket there.
class PrivatePulseAudio {
public:
    static QString unavailableReason()
    {
        return QStandardPaths::findExecutable(u"pulseaudio"_s).isEmpty()
                || QStandardPaths::findExecutable(u"parec"_s).isEmpty()
            ? u"needs pulseaudio and parec on PATH (scripts/install-deps)"_s
            : QString();
    }

    bool start()
    {
        const QString config = m_folder.filePath(u"server.pa"_s);
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("load-module module-native-protocol-unix auth-anonymous=1 socket=" + socket().toUtf8()
                   + "\n"
                     "load-module module-null-sink sink_name=heard\n"
                     "set-default-sink heard\n");
        file.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, m_folder.path());
        environment.insert(u"XDG_RUNTIME_DIR"_s, m_folder.path());
        environment.insert(u"XDG_CONFIG_HOME"_s, m_folder.path());
        m_server.setProcessEnvironment(environment);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.start(u"pulseaudio"_s,
                       {u"-n"_s, u"-F"_s, config, u"--daemonize=no"_s, u"--exit-idle-time=-1"_s, u"--use-pid-file=no"_s,
                        u"--disable-shm=yes"_s});
        if (!m_server.waitForStarted())
            return false;
        // The server takes clients once its socket is there.
        return QTest::qWaitFor([this] { return QFileInfo::exists(socket()) || m_server.state() != QProcess::Running; },
                               soundWait)
            && m_server.state() == QProcess::Running;
    }

    ~PrivatePulseAudio()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5'000))
            m_server.kill();
    }

    QString socket() const { return m_folder.filePath(u"native"_s); }

private:
    QTemporaryDir m_folder;
    QProcess m_server;
};

QuirewellDocumentModel threeScenes()
{
    QuirewellDocumentModel model;
    model.id = u"sounding-doc"_s;
    model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. KITCHEN - DAY"_s),
                      ScreenplayElement(2, u"action"_s, u"Apples roll across the table."_s),
                      ScreenplayElement(3, u"scene"_s, u"EXT. RIVER - NIGHT"_s),
                      ScreenplayElement(4, u"action"_s, u"Lanterns drift under the bridge."_s),
                      ScreenplayElement(5, u"scene"_s, u"EXT. MOUNTAIN - DAWN"_s),
                      ScreenplayElement(6, u"action"_s, u"Snow blows off the ridge."_s)};
    return model;
}

// Scenes of one long sentence each, read without a stop: a skip lands in speech, and the only silences
// of the reading are the ones skips make.
QuirewellDocumentModel longScenes()
{
    QuirewellDocumentModel model;
    model.id = u"sounding-doc"_s;
    model.elements = {
        ScreenplayElement(1, u"scene"_s, u"INT. KITCHEN - DAY"_s),
        ScreenplayElement(2, u"action"_s,
                          u"Apples roll slowly across the long wooden table toward the open window and the "
                          "wet green garden that waits beyond the broken gate"_s),
        ScreenplayElement(3, u"scene"_s, u"EXT. RIVER - NIGHT"_s),
        ScreenplayElement(4, u"action"_s,
                          u"Paper lanterns drift quietly under the old stone bridge while the boatmen sing "
                          "their slow songs to the sleeping town above them"_s)};
    return model;
}

// The Listen panel with this computer's voices, on the computer's audio output and the player's own
// clock, as a script window makes it.
class SoundingPanel {
public:
    explicit SoundingPanel(const QuirewellDocumentModel& script)
        : m_defaults(m_folder.filePath(u"defaults.ini"_s))
        , m_preferences(m_defaults)
        , m_log(nullptr)
        , m_document(ScreenplayDocumentServices{})
    {
        m_document.setInitialModel(script);
        Model::Dependencies dependencies;
        dependencies.documentID = u"sounding-doc"_s;
        dependencies.client = NativeCloudAPIClient(QUrl(u"http://127.0.0.1:9"_s), &m_network, {&m_log});
        dependencies.credentials = &m_credentials;
        dependencies.defaults = &m_defaults;
        dependencies.preferences = &m_preferences;
        m_model.emplace(std::move(dependencies));
        m_panel.emplace(*m_model, m_document, [] { return std::optional<qint64>(); });
        m_panel->resize(340, 760);
        m_panel->show();
    }

    bool ready()
    {
        return QTest::qWaitFor(
            [&] {
                return m_model->phase().kind == Model::Phase::Kind::ready && card()
                    && card()->playButton()->isVisible();
            },
            soundWait);
    }

    NativeListenPlayer& player() { return m_model->listenPlayer(); }
    NativeListenPanel& panel() { return *m_panel; }
    // The card is made again as the phase changes: it is looked up at each use.
    NativeListenNowPlaying* card() { return m_panel->nowPlaying(); }

    // Heard: the player's time is what the output has played of the mixer's stream since the last start.
    bool sounds(qint64 chunk, const QString& scene, double heard = 0.3)
    {
        return QTest::qWaitFor(
            [&] {
                return player().status() == Status::Playing && player().chunkIndex() == chunk
                    && player().playerTime() > heard && card() && card()->sceneLabel()->text() == scene;
            },
            soundWait);
    }

private:
    QTemporaryDir m_folder;
    Defaults m_defaults;
    NativeListenAndAnalysisPreferences m_preferences;
    QNetworkAccessManager m_network;
    NativeSupportLog m_log;
    InMemoryCredentials m_credentials;
    ScreenplayDocument m_document;
    std::optional<Model> m_model;
    std::optional<NativeListenPanel> m_panel;
};

// Another program recording what the null sink plays, at PulseAudio's default latency: parec asks for
// fragments of two seconds, so whenever no other stream asks for less the server mixes that far ahead.
// The recording's own sample count is the sink's clock, so a silence in it is as long as it was heard,
// however late the fragments come.
class MonitorRecording {
public:
    static constexpr int blockFrames = 441; // 10 ms
    static constexpr double blockSeconds = 0.01;

    MonitorRecording()
    {
        QObject::connect(&m_parec, &QProcess::readyReadStandardOutput, [this] { take(); });
    }

    ~MonitorRecording()
    {
        m_parec.terminate();
        if (!m_parec.waitForFinished(5'000))
            m_parec.kill();
    }

    bool start()
    {
        m_parec.start(
            u"parec"_s,
            {u"-d"_s, u"heard.monitor"_s, u"--format=s16le"_s, u"--channels=1"_s, u"--rate=44100"_s, u"--raw"_s});
        return m_parec.waitForStarted();
    }

    // Per 10 ms block from the start of the recording: whether something sounded in it.
    const QList<bool>& blocks() const { return m_blocks; }

    double soundingSeconds() const { return double(m_blocks.count(true)) * blockSeconds; }

    // The silence after the last sound, in seconds.
    double trailingSilence() const
    {
        const qsizetype last = m_blocks.lastIndexOf(true);
        return last < 0 ? 0 : double(m_blocks.size() - 1 - last) * blockSeconds;
    }

    // Every silence between the first sound and the last, in seconds, in order.
    QList<double> silencesWithin() const
    {
        QList<double> silences;
        const qsizetype first = m_blocks.indexOf(true);
        const qsizetype last = m_blocks.lastIndexOf(true);
        qsizetype run = 0;
        for (qsizetype i = first; first >= 0 && i <= last; ++i) {
            if (!m_blocks[i]) {
                ++run;
            } else if (run > 0) {
                silences.append(double(run) * blockSeconds);
                run = 0;
            }
        }
        return silences;
    }

private:
    void take()
    {
        m_pending += m_parec.readAllStandardOutput();
        constexpr qsizetype blockBytes = blockFrames * 2;
        qsizetype at = 0;
        for (; at + blockBytes <= m_pending.size(); at += blockBytes) {
            const auto* samples = reinterpret_cast<const qint16*>(m_pending.constData() + at);
            double squares = 0;
            for (int i = 0; i < blockFrames; ++i)
                squares += double(samples[i]) * samples[i];
            // Digital silence on a null sink is 0; speech is in the thousands.
            m_blocks.append(std::sqrt(squares / blockFrames) > 100);
        }
        m_pending.remove(0, at);
    }

    QProcess m_parec;
    QByteArray m_pending;
    QList<bool> m_blocks;
};

void playWithSkips()
{
    SoundingPanel sounding(threeScenes());
    ASSERT_TRUE(sounding.ready()) << "this computer's voices and the first plan";
    NativeListenPlayer& player = sounding.player();
    NativeListenPanel& panel = sounding.panel();
    const auto card = [&] { return sounding.card(); };
    const auto sounds = [&](qint64 chunk, const QString& scene) { return sounding.sounds(chunk, scene); };
    QTest::mouseClick(card()->playButton(), Qt::LeftButton);
    ASSERT_TRUE(sounds(0, u"INT. KITCHEN - DAY"_s)) << "heard " << player.playerTime() << " s";

    // Each skip starts the output afresh; every one of them is heard from its new place.
    enum class Skip {
        forward,
        back
    };
    const struct {
        Skip skip;
        qint64 chunk;
        const char* scene;
    } skips[] = {
        {Skip::forward, 1, "EXT. RIVER - NIGHT"}, {Skip::back, 0, "INT. KITCHEN - DAY"},
        {Skip::forward, 1, "EXT. RIVER - NIGHT"}, {Skip::forward, 2, "EXT. MOUNTAIN - DAWN"},
        {Skip::back, 1, "EXT. RIVER - NIGHT"},    {Skip::forward, 2, "EXT. MOUNTAIN - DAWN"},
        {Skip::back, 1, "EXT. RIVER - NIGHT"},    {Skip::forward, 2, "EXT. MOUNTAIN - DAWN"},
    };
    int round = 0;
    for (const auto& skip : skips) {
        ++round;
        QTest::mouseClick(skip.skip == Skip::forward ? card()->forwardButton() : card()->backButton(), Qt::LeftButton);
        ASSERT_TRUE(sounds(skip.chunk, QString::fromLatin1(skip.scene)))
            << "skip " << round << " to " << skip.scene << ": chunk " << player.chunkIndex() << ", heard "
            << player.playerTime() << " s, the panel says " << card()->eyebrowLabel()->text().toStdString();
        EXPECT_EQ(card()->eyebrowLabel()->text(), u"NOW PLAYING"_s);
    }

    // The last scene plays out, and then the panel says so.
    ASSERT_TRUE(QTest::qWaitFor([&] { return card() && card()->eyebrowLabel()->text() == u"FINISHED"_s; }, soundWait))
        << "heard " << player.playerTime() << " s, the panel says " << card()->eyebrowLabel()->text().toStdString();
    EXPECT_EQ(player.status(), Status::Ended);
    QDir().mkpath(QwTest::artifactDir() + u"/listen"_s);
    EXPECT_TRUE(panel.grab().save(QwTest::artifactDir() + u"/listen/panel-finished-after-skips-on-audio-output.png"_s));
}

// Next and Previous while another program records the output at a long latency: each skip is heard from
// its new place as soon as the old speech stops, and Previous early in a scene goes to the scene before.
void skipWhileRecordedAtALongLatency()
{
    MonitorRecording recording;
    ASSERT_TRUE(recording.start());
    SoundingPanel sounding(longScenes());
    ASSERT_TRUE(sounding.ready()) << "this computer's voices and the first plan";
    NativeListenPlayer& player = sounding.player();
    constexpr double heard = 1.2;

    QTest::mouseClick(sounding.card()->playButton(), Qt::LeftButton);
    ASSERT_TRUE(sounding.sounds(0, u"INT. KITCHEN - DAY"_s, heard));
    QTest::mouseClick(sounding.card()->forwardButton(), Qt::LeftButton);
    ASSERT_TRUE(sounding.sounds(1, u"EXT. RIVER - NIGHT"_s, heard));
    // Early in the scene: the scene before, not this one again.
    QTest::mouseClick(sounding.card()->backButton(), Qt::LeftButton);
    ASSERT_TRUE(sounding.sounds(0, u"INT. KITCHEN - DAY"_s, heard)) << "chunk " << player.chunkIndex();
    QTest::mouseClick(sounding.card()->playButton(), Qt::LeftButton);
    ASSERT_EQ(player.status(), Status::Paused);

    // Three stretches of speech have reached the recording, and the pause after them.
    const auto silences = [&] {
        QStringList texts;
        for (double silence : recording.silencesWithin())
            texts.append(QString::number(silence, 'f', 2));
        return texts.join(u", "_s).toStdString();
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return recording.soundingSeconds() >= 2.4 && recording.trailingSilence() >= 0.6; }, soundWait))
        << recording.soundingSeconds() << " s of sound recorded; silences within it (s): " << silences();
    // From each skip's cut to the first sound of its new place: a moment, not the server's mixing ahead.
    for (double silence : recording.silencesWithin())
        EXPECT_LT(silence, 0.4) << "silences within the reading (s): " << silences();
}

// Runs `test` of this file in a child that is a client of a PulseAudio server of its own.
void runInChildWithItsOwnPulseAudio(const QString& test)
{
    PrivatePulseAudio server;
    ASSERT_TRUE(server.start());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childMode), u"1"_s);
    environment.insert(u"PULSE_SERVER"_s, u"unix:"_s + server.socket());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=ListenAudioOutput."_s + test});
    ASSERT_TRUE(child.waitForFinished(180'000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

} // namespace

TEST(ListenAudioOutput, EverySkipSoundsFromItsNewPlaceAndThePanelFinishesWithTheSound)
{
    if (qEnvironmentVariableIsSet(childMode)) {
        playWithSkips();
        return;
    }
    if (const QString missing = PrivatePulseAudio::unavailableReason(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    runInChildWithItsOwnPulseAudio(u"EverySkipSoundsFromItsNewPlaceAndThePanelFinishesWithTheSound"_s);
}

TEST(ListenAudioOutput, SkipsSoundAtOnceWhileAnotherProgramRecordsTheOutputAtALongLatency)
{
    if (qEnvironmentVariableIsSet(childMode)) {
        skipWhileRecordedAtALongLatency();
        return;
    }
    if (const QString missing = PrivatePulseAudio::unavailableReason(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    runInChildWithItsOwnPulseAudio(u"SkipsSoundAtOnceWhileAnotherProgramRecordsTheOutputAtALongLatency"_s);
}
