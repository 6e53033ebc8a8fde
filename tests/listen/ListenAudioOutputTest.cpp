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
            ? u"needs pulseaudio on PATH (scripts/install-deps)"_s
            : QString();
    }

    bool start()
    {
        const QString config = m_folder.filePath(u"server.pa"_s);
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("load-module module-native-protocol-unix auth-anonymous=1 socket=" + socket().toUtf8() + "\n"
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
        m_server.start(u"pulseaudio"_s, {u"-n"_s, u"-F"_s, config, u"--daemonize=no"_s, u"--exit-idle-time=-1"_s,
                                         u"--use-pid-file=no"_s, u"--disable-shm=yes"_s});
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

// What the child does: the Listen panel with this computer's voices, on the computer's audio output and
// the player's own clock, as a script window makes it.
void playWithSkips()
{
    QTemporaryDir folder;
    Defaults defaults(folder.filePath(u"defaults.ini"_s));
    NativeListenAndAnalysisPreferences preferences(defaults);
    QNetworkAccessManager network;
    NativeSupportLog log{nullptr};
    InMemoryCredentials credentials;
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    document.setInitialModel(threeScenes());

    Model::Dependencies dependencies;
    dependencies.documentID = u"sounding-doc"_s;
    dependencies.client = NativeCloudAPIClient(QUrl(u"http://127.0.0.1:9"_s), &network, &log);
    dependencies.credentials = &credentials;
    dependencies.defaults = &defaults;
    dependencies.preferences = &preferences;
    Model model(std::move(dependencies));
    NativeListenPanel panel(model, document, [] { return std::optional<qint64>(); });
    panel.resize(340, 760);
    panel.show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return model.phase().kind == Model::Phase::Kind::ready && panel.nowPlaying()
                   && panel.nowPlaying()->playButton()->isVisible();
        },
        soundWait))
        << "this computer's voices and the first plan";

    NativeListenPlayer& player = model.listenPlayer();
    // The card is made again as the phase changes: it is looked up at each use.
    const auto card = [&panel] { return panel.nowPlaying(); };
    // Heard: the player's time is what the output has played of the mixer's stream since the last start.
    const auto sounds = [&](qint64 chunk, const QString& scene) {
        return QTest::qWaitFor(
            [&] {
                return player.status() == Status::Playing && player.chunkIndex() == chunk && player.playerTime() > 0.3
                       && card() && card()->sceneLabel()->text() == scene;
            },
            soundWait);
    };
    QTest::mouseClick(card()->playButton(), Qt::LeftButton);
    ASSERT_TRUE(sounds(0, u"INT. KITCHEN - DAY"_s)) << "heard " << player.playerTime() << " s";

    // Each skip starts the output afresh; every one of them is heard from its new place.
    enum class Skip { forward, back };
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

} // namespace

TEST(ListenAudioOutput, EverySkipSoundsFromItsNewPlaceAndThePanelFinishesWithTheSound)
{
    if (qEnvironmentVariableIsSet(childMode)) {
        playWithSkips();
        return;
    }
    if (const QString missing = PrivatePulseAudio::unavailableReason(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    PrivatePulseAudio server;
    ASSERT_TRUE(server.start());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childMode), u"1"_s);
    environment.insert(u"PULSE_SERVER"_s, u"unix:"_s + server.socket());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=ListenAudioOutput.EverySkipSoundsFromItsNewPlaceAndThePanelFinishesWithTheSound"_s});
    ASSERT_TRUE(child.waitForFinished(180'000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}
