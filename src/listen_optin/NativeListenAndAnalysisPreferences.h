#pragma once

#include "listen_optin/NativeListenAndAnalysisAccount.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Defaults;
class NativeAccessController;
class NativeCloudNotifications;
class NativeAnyError;

// The writer's Listen-and-Analysis opt-in: this computer's choice and the account's value, which together
// decide whether Listen and Analysis may send script text. It writes the writer's choice to the account,
// follows the account's value (at launch, on sign-in and sign-out, when the application becomes active or
// a window gets focus, and when the service says the features are off), and gives senders a last check
// right before script text leaves the computer (confirmForSending()).
//
// Main thread only. Account calls run as tasks; their results apply only while `writeGeneration` is
// unchanged, so a read started before a write or a sign-out never overwrites what came after it.
class NativeListenAndAnalysisPreferences : public QObject {
    Q_OBJECT

public:
    static constexpr auto choiceKey = "quirewell-native-listen-analysis-v1";
    static constexpr auto accountKey = "quirewell-native-listen-analysis-account-v1";
    static constexpr auto turningOnFailed =
        "Quirewell couldn't be reached to turn them on for your account. Check your connection and try again.";
    static constexpr auto turningOffPending =
        "They're off on this computer. Your account will be updated when Quirewell can be reached.";
    // Unforced refreshes are at most this often, measured from the start of the previous one.
    static constexpr double throttleSeconds = 5.0;

    using TokenSource = std::function<std::optional<QString>()>;
    using Clock = std::function<QDateTime()>;

    explicit NativeListenAndAnalysisPreferences(Defaults& defaults, QObject* parent = nullptr);
    ~NativeListenAndAnalysisPreferences() override;

    bool isOnThisComputer() const { return m_isOnThisComputer; }
    // Publishes and stores this computer's choice. The application changes it through setEnabled().
    void setOnThisComputer(bool value);
    std::optional<bool> accountEnabled() const { return m_accountEnabled; }
    bool followsAccount() const { return m_followsAccount; }
    std::optional<bool> savingValue() const { return m_savingValue; }
    std::optional<QString> saveError() const { return m_saveError; }
    std::optional<bool> pendingWrite() const { return m_pendingWrite; }
    bool heardThisSession() const { return m_heardThisSession; }

    // This computer allows it and the account has not said no.
    bool isEnabled() const { return m_isOnThisComputer && m_accountEnabled != false; }
    // Off on this computer while the followed account has it on (and no write is under way).
    bool isOffOnThisComputerOnly() const
    {
        return m_followsAccount && !m_isOnThisComputer && m_accountEnabled == true && !m_savingValue;
    }

    // Follows the account from now on: the turned-off notice of `notifications`, the application
    // becoming active and a window getting focus. Starts a forced refresh and answers it.
    QCoro::Task<> followAccount(NativeListenAndAnalysisAccount account, TokenSource token,
                                NativeCloudNotifications* notifications, Clock now = {});
    // A change of signed-in state (after the first) forces a refresh.
    void observe(NativeAccessController& access);
    // The writer's choice; answers the account write it started, if any.
    std::optional<QCoro::Task<>> setEnabled(bool value);
    // Whether script text may be sent now; the first send of a session waits for the account's value.
    QCoro::Task<bool> confirmForSending();

    // The triggers, also called by the connections followAccount() makes.
    void turnedOffByService();
    QCoro::Task<> refreshSoon(bool force);

    // Errors of service calls that say the account, or one shared script, has the features off.
    static bool isListenAndAnalysisOff(const NativeAnyError& error);
    static bool isListenAndAnalysisOffShared(const NativeAnyError& error);

Q_SIGNALS:
    void changed();

private:
    class Run;

    QCoro::Task<> refresh(bool force);
    QCoro::Task<> runRefresh(QString token);
    void signedOut();
    void heard(bool value);

    Defaults& m_defaults;
    bool m_isOnThisComputer = true;
    std::optional<bool> m_accountEnabled;
    bool m_followsAccount = false;
    std::optional<bool> m_savingValue;
    std::optional<QString> m_saveError;

    std::optional<NativeListenAndAnalysisAccount> m_account;
    TokenSource m_token = [] { return std::optional<QString>(); };
    Clock m_now = [] { return QDateTime::currentDateTimeUtc(); };
    QList<QMetaObject::Connection> m_observers;
    QMetaObject::Connection m_accessObservation;
    std::optional<bool> m_lastSignedIn;
    bool m_heardThisSession = false;
    std::optional<QDateTime> m_lastRefresh;
    std::shared_ptr<Run> m_refreshing;
    qint64 m_writeGeneration = 0;
    std::optional<bool> m_pendingWrite;
};
