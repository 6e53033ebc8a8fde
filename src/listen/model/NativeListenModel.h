#pragma once

#include "listen/NativeListenAPI.h"
#include "listen/player/NativeListenPlayer.h"
#include "listen/planner/NativeListenPlanner.h"
#include "listen/speech/NativeSpeechVoices.h"

#include "model/ScreenplayElement.h"
#include "service/NativeCloudAPIClient.h"
#include "window/DocumentWindowTools.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class Defaults;
class NativeAnalytics;
class NativeCloudCredentialStoring;
class NativeListenAndAnalysisPreferences;
class NativeListenOutput;
class NativeListenPlannerSource;
class QMediaPlayer;
class QAudioOutput;

// The state of Listen for one script window: which engine reads (this computer's voices or the studio
// voices of the service), the voices that can be cast, the speakers, who reads whom, the reading options,
// the studio allowance and whether a reading can start. It plans with the planner, hands plans to its
// player, previews voices and keeps each script's casts and options in the defaults under
// "listen." + the document id. Main thread; every operation that waits checks afterwards that the engine,
// the generation and the opt-in still allow its result.
class NativeListenModel final : public DocumentListenModel {
    Q_OBJECT

public:
    enum class Engine {
        onDevice,
        studio
    };

    struct Phase {
        enum class Kind {
            unavailable,
            idle,
            loading,
            ready,
            signedOut
        };
        Kind kind = Kind::idle;
        QString message; // unavailable only

        static Phase unavailable(QString message) { return {Kind::unavailable, std::move(message)}; }
        friend bool operator==(const Phase&, const Phase&) = default;
    };

    // The settings saved for a script.
    struct Saved {
        std::optional<NativeListenAPI::Cast> cast;       // studio voices
        std::optional<NativeListenAPI::Cast> deviceCast; // this computer's voices
        NativeListenAPI::Options options;

        static std::optional<Saved> decoded(QByteArrayView bytes);
        QByteArray encoded() const;
    };

    struct Dependencies {
        QString documentID;
        NativeCloudAPIClient client{NativeCloudAPIClient::Reports{}}; // its maker hands in the application's reports
        NativeCloudCredentialStoring* credentials = nullptr;
        Defaults* defaults = nullptr; // none: the standard defaults
        NativeAnalytics* analytics = nullptr;
        // The writer's opt-in; none: one of the model's own over `defaults`, which follows no account.
        NativeListenAndAnalysisPreferences* preferences = nullptr;
        // The planner the application's models share; none: one of the model's own.
        NativeListenPlannerSource* planner = nullptr;
        // The installed voices; none: the computer's catalog.
        std::function<QCoro::Task<NativeSpeechVoices::Catalog>()> catalog;
        // What the player uses besides the client, credentials and analytics above.
        NativeListenPlayer::Dependencies player;
        // The output of on-device voice samples; none: the computer's audio output.
        std::function<std::unique_ptr<NativeListenOutput>()> previewOutput;
    };

    static constexpr auto engineKey = "listen.engine";
    static constexpr auto narratorKey = "NARRATOR";
    static constexpr auto noEnglishVoices = "This computer has no English voices.";
    static constexpr auto couldNotRead = "Listen couldn't read this script on this computer. Your script is fine.";
    static constexpr auto studioUnavailable =
        "Studio voices are unavailable right now. Your script is fine — try again in a minute.";
    static constexpr auto didNotStart = "That didn't start. Your script is fine — try again in a moment.";

    explicit NativeListenModel(Dependencies dependencies, QObject* parent = nullptr);
    ~NativeListenModel() override;

    // Published.
    Engine engine() const { return m_engine; }
    Phase phase() const { return m_phase; }
    std::optional<QString> unavailableSupportCode() const { return m_unavailableSupportCode; }
    const QList<NativeListenAPI::Voice>& voices() const { return m_voices; }
    const QList<NativeListenAPI::Speaker>& speakers() const { return m_speakers; }
    std::optional<NativeListenAPI::Allowance> allowance() const { return m_allowance; }
    qint64 characters() const { return m_characters; }
    std::optional<NativeListenAPI::Cast> cast() const { return m_cast; }
    // Remembers the cast for the current engine and saves the script's settings.
    void setCast(const std::optional<NativeListenAPI::Cast>& cast);
    NativeListenAPI::Options options() const { return m_options; }
    // Saves the script's settings.
    void setOptions(const NativeListenAPI::Options& options);
    std::optional<QString> previewingVoiceID() const { return m_previewingVoiceID; }
    bool preparing() const { return m_preparing; }
    std::optional<QString> playError() const { return m_playError; }
    std::optional<NativeSpeechVoices::Catalog> deviceCatalog() const { return m_deviceCatalog; }
    bool studioAllowed() const { return m_studioAllowed; }
    QString documentID() const { return m_documentID; }
    qint64 generation() const { return m_generation; }

    bool canStart() const { return m_characters >= 1 && !m_preparing; }
    bool suggestsMoreVoices() const;
    NativeListenPlayer& listenPlayer() { return *m_player; }

    QCoro::Task<> load(QList<ScreenplayElement> elements);
    QCoro::Task<> choose(Engine engine, QList<ScreenplayElement> elements);
    QCoro::Task<> play(QList<ScreenplayElement> elements, std::optional<qint64> from);
    std::optional<NativeListenAPI::Voice> voice(const std::optional<QString>& speaker) const;
    void rememberCast();
    bool canPreview(const std::optional<NativeListenAPI::Voice>& voice) const;
    void togglePreview(const std::optional<NativeListenAPI::Voice>& voice, const std::optional<QString>& speaker);
    // The address a studio sample may be played from: https, or http on this computer only.
    static bool isPlayableSampleAddress(const QUrl& url);

    // Saved settings.
    void save();
    static std::optional<Saved> saved(const QString& documentID, Defaults& defaults);
    static void moveSaved(const QString& from, const QString& to, Defaults& defaults);
    static QString savedKey(const QString& documentID) { return QStringLiteral("listen.") + documentID; }

    // The window's hooks.
    DocumentListenPlayer& player() override { return *m_player; }
    void raiseGeneration() override { ++m_generation; }
    void stopPreview() override;
    void setPreparing(bool preparing) override;
    bool usesStudioVoices() const override { return m_engine == Engine::studio; }
    void setStudioAllowed(bool allowed, const QList<ScreenplayElement>& elements) override;
    void adopt(const QString& documentID) override;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> loadOnDevice(QList<ScreenplayElement> elements);
    QCoro::Task<> loadStudio(QList<ScreenplayElement> elements);
    QCoro::Task<NativeListenPlanner::Result<NativeListenPlanner::Planned>>
    plan(QList<ScreenplayElement> elements, QList<NativeListenAPI::Voice> voices, std::optional<qint64> start);
    void apply(const NativeListenPlanner::Planned& planned, const QList<NativeListenAPI::Voice>& voices);
    std::optional<QString> sessionToken() const;
    bool optedIn() const;
    void setPhase(Phase phase, std::optional<QString> supportCode = std::nullopt);
    void updatePlayerSource();
    void previewOnDevice(const NativeListenAPI::Voice& voice, const std::optional<QString>& speaker);

    Dependencies m_dependencies;
    Defaults* m_defaults = nullptr;
    std::unique_ptr<NativeListenAndAnalysisPreferences> m_ownPreferences;
    std::unique_ptr<NativeListenPlannerSource> m_ownPlanner;
    NativeListenPlannerSource* m_planner = nullptr;
    NativeListenAndAnalysisPreferences* m_preferences = nullptr;
    std::unique_ptr<NativeListenPlayer> m_player;

    Engine m_engine = Engine::onDevice;
    Phase m_phase;
    std::optional<QString> m_unavailableSupportCode;
    QList<NativeListenAPI::Voice> m_voices;
    QList<NativeListenAPI::Speaker> m_speakers;
    std::optional<NativeListenAPI::Allowance> m_allowance;
    qint64 m_characters = 0;
    std::optional<NativeListenAPI::Cast> m_cast;
    NativeListenAPI::Options m_options;
    std::optional<QString> m_previewingVoiceID;
    bool m_preparing = false;
    std::optional<QString> m_playError;
    std::optional<NativeSpeechVoices::Catalog> m_deviceCatalog;
    bool m_studioAllowed = true;

    QString m_documentID;
    std::optional<NativeListenAPI::Cast> m_studioCast;
    std::optional<NativeListenAPI::Cast> m_deviceCast;
    std::optional<NativeListenAPI::Plan> m_lastPlan;
    qint64 m_generation = 0;
    std::unique_ptr<QMediaPlayer> m_preview;
    std::unique_ptr<QAudioOutput> m_previewOutput;
    std::unique_ptr<NativeListenPlayer> m_speechPreview;
};
