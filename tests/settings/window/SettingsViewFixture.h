/*
 * Builds the settings window over real preference objects and controllers, with fakes in place of
 * the account service, the credentials and the keychain. The constructor makes what doesn't depend
 * on being signed in; a test then calls makeObjects, which signs in or not, waits for the first
 * restore and opens the preferences over one ini file. makeView passes the view plain pointers to
 * these objects, so it has to come after makeObjects, and the view must go before the fixture
 * does. restart replaces the preferences alone, so a view made earlier must not be used after it.
 */
#pragma once

// The settings window's tests: every object the window shows, over defaults in a temporary folder, an
// account controller that starts signed out or signed in, and the Listen opt-in over the same defaults.

#include "document/NativeCloudSyncPreferences.h"
#include "editor/AutocorrectPreferences.h"
#include "layout/scriptassist/NativeIntelligencePreferences.h"
#include "listen_optin/NativeListenAndAnalysisPreferences.h"
#include "platform/Defaults.h"
#include "platform/SerialExecutor.h"
#include "recovery/AutosavePreferences.h"
#include "service/NativeAccessController.h"
#include "service/NativeAccountIdentityStore.h"
#include "service/encryption/NativeEncryptionController.h"
#include "reporting/analytics/NativeAnalyticsPreferences.h"
#include "reporting/crash/NativeCrashReportingPreferences.h"
#include "settings/window/NativeSettingsView.h"
#include "support/AccessFakes.h"
#include "support/ManualClock.h"
#include "support/TestPaths.h"
#include "service/NativeKeychain.h"
#include "support/MemoryKeychain.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

class SettingsViewFixture : public ::testing::Test {
protected:
    SettingsViewFixture()
    {
        m_api = std::make_shared<ManualAccessAPI>();
        m_credentials = std::make_shared<InMemoryCredentials>();
        // Shares the API object with the access controller made later, and reads the time from the
        // manual clock, so the identity's dates move only when a test moves that clock.
        m_identity = std::make_shared<NativeAccountIdentityStore>(m_folder.filePath(QStringLiteral("account.json")),
                                                                  m_api, [this] { return m_clock.now(); });
        NativeEncryptionController::Services services;
        // An in-memory keychain keeps the tests off the real one of the machine they run on.
        services.keychain = NativeKeychain::make(std::make_shared<MemoryKeychain>());
        services.relyingParty = QStringLiteral("quirewell.test");
        m_encryption = std::make_unique<NativeEncryptionController>(std::move(services));
    }

    void makeObjects(bool signedIn)
    {
        // The identity and token are stored before the controller exists, because its first
        // restore is what picks them up. Stored later, they would miss the restore waited for
        // below.
        if (signedIn) {
            m_identity->keep(
                {QStringLiteral("user-1"), QStringLiteral("ada@example.org"), QStringLiteral("Ada Writer")});
            m_credentials->setToken(QStringLiteral("token-1"));
        }
        // The values are given in the order of the struct's fields. The function taking a URL
        // stands for opening a page: it reports success and opens nothing.
        NativeAccessController::Services services{
            m_api, m_credentials, m_identity, &m_clock, [](const QUrl&) { return true; }, m_hooks.hooks(), &m_queue};
        m_access = std::make_unique<NativeAccessController>(std::move(services), true);
        // The restore finishes through the event loop, which qWaitFor runs. On a timeout the test
        // is marked as failed, but the remaining objects are still made, so later code doesn't
        // meet null pointers.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_access->hasCompletedInitialRestore(); }));
        m_defaults = std::make_unique<Defaults>(m_ini);
        m_autosave = std::make_unique<AutosavePreferences>(*m_defaults, false, nullptr);
        m_autocorrect = std::make_unique<AutocorrectPreferences>(*m_defaults);
        // Each consent change is added to m_consents, where a test can read the changes in order.
        m_analytics =
            std::make_unique<NativeAnalyticsPreferences>(*m_defaults, [this](bool c) { m_consents.append(c); });
        m_crash = std::make_unique<NativeCrashReportingPreferences>(*m_defaults);
        m_intelligence = std::make_unique<NativeIntelligencePreferences>(*m_defaults);
        m_cloud = std::make_unique<NativeCloudSyncPreferences>(*m_defaults);
        m_optIn = std::make_unique<NativeListenAndAnalysisPreferences>(*m_defaults);
    }

    // A restart: every preference read again from the same file.
    void restart()
    {
        // Writes pending values to the file. The new Defaults below is made before the assignment
        // destroys the old one, so the values must already be on disk by then.
        m_defaults->sync();
        // The preferences were made over *m_defaults, so all seven go before that object is
        // replaced.
        m_autosave.reset();
        m_autocorrect.reset();
        m_analytics.reset();
        m_crash.reset();
        m_intelligence.reset();
        m_cloud.reset();
        m_optIn.reset();
        m_defaults = std::make_unique<Defaults>(m_ini);
        m_autosave = std::make_unique<AutosavePreferences>(*m_defaults, false, nullptr);
        m_autocorrect = std::make_unique<AutocorrectPreferences>(*m_defaults);
        // Reports to the same list as before, so m_consents runs on across a restart and is not
        // cleared.
        m_analytics =
            std::make_unique<NativeAnalyticsPreferences>(*m_defaults, [this](bool c) { m_consents.append(c); });
        m_crash = std::make_unique<NativeCrashReportingPreferences>(*m_defaults);
        m_intelligence = std::make_unique<NativeIntelligencePreferences>(*m_defaults);
        m_cloud = std::make_unique<NativeCloudSyncPreferences>(*m_defaults);
        m_optIn = std::make_unique<NativeListenAndAnalysisPreferences>(*m_defaults);
    }

    // Shows the view before returning it, so visibility checks work at once. The caller owns the
    // view; the objects behind it stay with the fixture.
    std::unique_ptr<NativeSettingsView> makeView(bool withEncryption = true)
    {
        NativeSettingsView::Objects objects;
        objects.autosavePreferences = m_autosave.get();
        objects.access = m_access.get();
        // A null pointer here gives the window as it looks when there is no encryption controller.
        objects.encryption = withEncryption ? m_encryption.get() : nullptr;
        objects.preferences = m_autocorrect.get();
        objects.analyticsPreferences = m_analytics.get();
        objects.crashReportPreferences = m_crash.get();
        objects.intelligencePreferences = m_intelligence.get();
        objects.listenAndAnalysis = m_optIn.get();
        objects.cloudPreferences = m_cloud.get();
        // Counts the requests, so a test can see that diagnostics were asked for without opening
        // that window.
        objects.showDiagnostics = [this] { ++m_diagnosticsShown; };
        objects.showLibrary = [] {};
        auto view = std::make_unique<NativeSettingsView>(std::move(objects));
        view->show();
        return view;
    }

    void save(QWidget& widget, const QString& name) const
    {
        QCoreApplication::processEvents();
        const QString folder = QwTest::artifactDir() + QStringLiteral("/settings");
        QDir().mkpath(folder);
        EXPECT_TRUE(widget.grab().save(folder + u'/' + name + QStringLiteral(".png")));
    }

    // Declared before m_ini, whose initial value is a path in this folder. Members are initialised
    // in the order they are declared, so swapping the two would use the folder before it exists.
    QTemporaryDir m_folder;
    QString m_ini = m_folder.filePath(QStringLiteral("defaults.ini"));
    ManualClock m_clock;
    SerialExecutor m_queue{QStringLiteral("test credentials")};
    std::shared_ptr<ManualAccessAPI> m_api;
    std::shared_ptr<InMemoryCredentials> m_credentials;
    std::shared_ptr<NativeAccountIdentityStore> m_identity;
    RecordedAccessHooks m_hooks;
    // Declared after the clock, the queue and the hooks it was given, so it is destroyed while
    // they still exist.
    std::unique_ptr<NativeAccessController> m_access;
    std::unique_ptr<NativeEncryptionController> m_encryption;
    // Declared before the preferences that were made over it. Members are destroyed in reverse
    // order, so it outlives them.
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<AutosavePreferences> m_autosave;
    std::unique_ptr<AutocorrectPreferences> m_autocorrect;
    std::unique_ptr<NativeAnalyticsPreferences> m_analytics;
    std::unique_ptr<NativeCrashReportingPreferences> m_crash;
    std::unique_ptr<NativeIntelligencePreferences> m_intelligence;
    std::unique_ptr<NativeCloudSyncPreferences> m_cloud;
    std::unique_ptr<NativeListenAndAnalysisPreferences> m_optIn;
    QList<bool> m_consents;
    int m_diagnosticsShown = 0;
};
