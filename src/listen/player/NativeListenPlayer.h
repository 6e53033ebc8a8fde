#pragma once

#include "listen/NativeListenAPI.h"
#include "listen/player/NativeListenOutput.h"
#include "listen/player/NativeListenTimeline.h"

#include "model/ScreenplayElement.h"
#include "errors/NativeAnyError.h"
#include "service/NativeCloudAPIClient.h"
#include "window/DocumentWindowTools.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QPointer>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class NativeAnalytics;
class NativeCloudCredentialStoring;
class NativeListenAudioCache;
class NativeListenMixer;
class NativeScheduled;
class NativeSharedClock;
class NativeSpeechRenderer;
class NativeSpeechSynthesizer;

// Plays a planned script aloud. Each chunk's audio is loaded once (studio voices from the audio cache or
// the service, the computer's voices from the speech renderer), placed back to back on the mixer's
// timeline by the timeline rules, and a 30 Hz clock publishes the chunk being played and the element
// being spoken. At most two chunks past the one playing are handed to the mixer.
//
// Main thread. Work a newer start supersedes is ordered by `session`, checked after every wait: a late
// result is dropped and a cancellation is never reported.
class NativeListenPlayer final : public DocumentListenPlayer {
    Q_OBJECT

public:
    enum class Source {
        onDevice,
        studio
    };

    struct PendingLoad {
        QDateTime startedAt;
        double expected = 0;
        friend bool operator==(const PendingLoad&, const PendingLoad&) = default;
    };

    // One chunk's audio in the mixer's format.
    struct Loaded {
        QList<float> samples;
        QList<NativeListenAPI::Segment> segments;
        double duration = 0;
    };

    struct LoaderAnswer {
        QByteArray audio; // MP3
        QList<NativeListenAPI::Segment> segments;
        double duration = 0;
    };
    // Takes the place of the cache, the service and the renderer (tests).
    using Loader =
        std::function<QCoro::Task<std::expected<LoaderAnswer, NativeAnyError>>(NativeListenAPI::Chunk, QString)>;

    struct Dependencies {
        NativeCloudAPIClient client{NativeCloudAPIClient::Reports{}}; // its maker hands in the application's reports
        NativeCloudCredentialStoring* credentials = nullptr;
        NativeAnalytics* analytics = nullptr;
        NativeSharedClock* clock = nullptr;             // none: a clock of the player's own
        std::unique_ptr<NativeListenOutput> output;     // none: the computer's audio output
        NativeListenAudioCache* cache = nullptr;        // none: a cache of the player's own, in the same folder
        NativeSpeechSynthesizer* synthesizer = nullptr; // none: the shared espeak-ng engine
        Loader loader;
    };

    static constexpr auto outputUnavailable = "Your computer's audio output isn't available.";
    static constexpr auto allowanceUsed =
        "You've used this month's listening. Anything you've already heard on this computer still plays.";
    static constexpr double tickSeconds = 1.0 / 30;
    static constexpr double throttleSeconds = 0.25;
    static constexpr double retrySeconds = 1.5;

    explicit NativeListenPlayer(Dependencies dependencies, QObject* parent = nullptr);
    ~NativeListenPlayer() override;

    // Published.
    Status status() const override { return m_status; }
    std::optional<QString> error() const { return m_error; }
    std::optional<QString> errorSupportCode() const { return m_errorSupportCode; }
    qint64 chunkIndex() const { return m_chunkIndex; }
    qint64 chunkCount() const { return m_chunkCount; }
    std::optional<qint64> speakingElementID() const override { return m_speakingElementID; }
    std::optional<PendingLoad> pendingLoad() const { return m_pendingLoad; }

    bool isActive() const
    {
        return m_status == Status::Loading || m_status == Status::Playing || m_status == Status::Buffering;
    }
    std::optional<qint64> currentSceneElementID() const;

    // Set by the model and the window.
    Source source() const { return m_source; }
    void setSource(Source source) { m_source = source; }
    QString performance() const { return m_performance; }
    void setPerformance(const QString& performance) { m_performance = performance; }
    bool cachedOnly() const { return m_cachedOnly; }
    void setCachedOnly(bool cachedOnly) { m_cachedOnly = cachedOnly; }
    void setSharedDocumentID(const std::optional<QString>& id) override { m_sharedDocumentID = id; }
    void setOnSharedRefusal(std::function<void()> action) override { m_onSharedRefusal = std::move(action); }
    const std::optional<NativeListenAPI::Plan>& plan() const { return m_plan; }

    // Starts a plan at the chunk of `from` (the first chunk that reads it or something after it).
    void play(NativeListenAPI::Plan plan, QString documentID, const QList<ScreenplayElement>& elements,
              std::optional<qint64> from);
    void stop() override;
    void pause() override;
    void resume();
    void skipBack();
    void skipForward();
    void cancelLoads();

    // The time of what is heard on the schedule's timeline.
    double playerTime() const;
    const QList<NativeListenTimeline::Scheduled>& schedule() const { return m_schedule; }
    bool hasLoad(qint64 index) const { return m_loads.contains(index); }

    // The writer's text for a load that failed.
    static QString message(const NativeAnyError& error);

Q_SIGNALS:
    // Any published value changed.
    void changed();

public:
    // One chunk's load (NativeListenPlayerLoad.h).
    class Load;
    using LoadPointer = std::shared_ptr<Load>;

private:
    void start(qint64 index);
    // The mixer's own time: where new audio is placed, ahead of what is heard.
    double mixerTime() const;
    QCoro::Task<> run(qint64 session, qint64 from);
    qint64 playingIndex() const;
    void scheduleChunk(const Loaded& loaded, const NativeListenAPI::Chunk& chunk, qint64 index);
    void report(const NativeAnyError& error, qint64 index);
    void setPending(qint64 index);
    void startClock();
    void stopClock();
    void tick();

    LoadPointer loadTask(qint64 index);
    void forgetIfFailed(const LoadPointer& load, qint64 index);
    NativeSpeechRenderer& speech();

    void setStatus(Status status);
    void setSpeaking(std::optional<qint64> id);
    void publish();

    std::shared_ptr<NativeListenAudioCache> m_ownCache;
    Dependencies m_dependencies;
    std::unique_ptr<NativeSharedClock> m_ownClock;
    NativeSharedClock* m_clock = nullptr;
    std::unique_ptr<NativeListenMixer> m_mixer;
    std::unique_ptr<NativeSpeechRenderer> m_speech;

    Status m_status = Status::Idle;
    std::optional<QString> m_error;
    std::optional<QString> m_errorSupportCode;
    qint64 m_chunkIndex = 0;
    qint64 m_chunkCount = 0;
    std::optional<qint64> m_speakingElementID;
    std::optional<PendingLoad> m_pendingLoad;

    Source m_source = Source::studio;
    QString m_performance;
    bool m_cachedOnly = false;
    std::optional<QString> m_sharedDocumentID;
    std::function<void()> m_onSharedRefusal;

    std::optional<NativeListenAPI::Plan> m_plan;
    QString m_documentID;
    qint64 m_session = 0;
    QHash<qint64, LoadPointer> m_loads;
    QList<NativeListenTimeline::Scheduled> m_schedule;
    bool m_finishedScheduling = false;
    std::shared_ptr<NativeScheduled> m_clockTimer;
    std::optional<qint64> m_failedIndex;
};
