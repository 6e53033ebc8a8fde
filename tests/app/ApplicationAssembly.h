#pragma once

#include "app/NativeUpdateEdges.h"
#include "reporting/analytics/NativeAnalyticsClient.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>

class FakeMemoryPressureSource;
class FakeSystemWakeSource;
class MemoryKeychain;
class NativeSharedClock;
class QuirewellApp;
class ReferenceService;

// The usage events that reached the transport, in order. Made by the capture point at configuration, so
// only events that passed its consent and schema checks arrive here.
class RecordingAnalyticsTransport {
public:
    struct Event {
        QString name;
        QVariantMap properties;
    };

    QList<Event> events() const;
    // The events of that name, oldest first.
    QList<Event> named(const QString& name) const;
    void clear();

    void record(const QString& name, const QVariantMap& properties);

private:
    mutable QMutex m_lock;
    QList<Event> m_events;
};

// The application as `main` assembles it (QuirewellApp over its QuirewellAssembly), with fakes only at
// its edges: the service's address (the reference service, or an address nobody answers), the keyring (in
// memory, holding a session token when the writer is signed in), the analytics transport (a recorder; the
// writer consents unless told otherwise), the browser (links are kept, not opened) and the system's memory
// pressure and sleep (fakes the test drives). The application's services are its assembly's, made with the
// application and gone with it; a test makes one assembly at a time.
class ApplicationAssembly : public QObject {
    Q_OBJECT

public:
    struct Edges {
        ReferenceService* service = nullptr; // none: the client talks to an address nobody answers
        std::optional<QString> signedInAs;   // an e-mail address: signed in at launch as that writer
        bool analyticsConsent = true;
        // With a signed-in writer: encryption set up at the service for the account, with the account key
        // this seed makes (as the shared harness makes it, so a harness of the same writer and seed is the
        // writer's other computer), and that key kept in the keyring. An earlier launch of the writer at the
        // same service may have set it up with that key already.
        std::optional<quint32> accountKeySeed;
        // The build's information resource and the feed server's trust in place of the program's own:
        // none, a development build that never checks for updates.
        std::optional<NativeUpdateEdges> updates;
        // The clock the application's cloud sync runs on (a manual clock the test steps); none: the system's.
        std::shared_ptr<NativeSharedClock> cloudClock{};
    };

    explicit ApplicationAssembly(Edges edges);
    // The assembly a test has made and not yet let go (one at a time), if any.
    static ApplicationAssembly* current();
    ~ApplicationAssembly() override;

    // The application, made on first use (the edges are in place by then); its analytics record into
    // analytics() from then on.
    QuirewellApp& app();
    // Makes the application and launches it as `main` does, with no files to open.
    QuirewellApp& launch();

    RecordingAnalyticsTransport& analytics() { return *m_analytics; }
    MemoryKeychain& keyring() { return *m_keyring; }
    FakeMemoryPressureSource& memoryPressure() { return *m_memoryPressure; }
    FakeSystemWakeSource& systemWake() { return *m_systemWake; }

    // The signed-in writer sets up encryption for the account through the application's encryption
    // controller, as the sheet does (a recovery key, confirmed), after the launch; true once the account
    // key is unlocked. Needs a service and a writer signed in, at launch or later.
    bool setUpEncryption();
    // The signed-in writer's id and token at the service, when signed in.
    const QString& userId() const { return m_userId; }
    const QString& token() const { return m_token; }
    // How often the application asked the desktop to end it (the test process keeps running).
    int quitRequests() const { return m_quitRequests; }
    // The account key of `accountKeySeed` for `userId` (the shared harness's derivation).
    static QByteArray accountKeyBytes(quint32 seed, const QString& userId);
    // Links handed to the browser, newest last.
    const QList<QUrl>& browserLinks() const { return m_browserLinks; }

public Q_SLOTS:
    void openInBrowser(const QUrl& url) { m_browserLinks.append(url); }

private:
    Edges m_edges;
    std::shared_ptr<RecordingAnalyticsTransport> m_analytics;
    std::shared_ptr<MemoryKeychain> m_keyring;
    std::shared_ptr<FakeMemoryPressureSource> m_memoryPressure;
    std::shared_ptr<FakeSystemWakeSource> m_systemWake;
    QString m_userId;
    QString m_token;
    QList<QUrl> m_browserLinks;
    int m_quitRequests = 0;
    std::unique_ptr<QuirewellApp> m_app;
};
