// Sending the diagnostics report to the reference service: the reference, the four failure texts, one
// upload per press.
#include "reporting/support/NativeSupportLog.h"
#include "settings/diagnostics/NativeDiagnosticsModel.h"
#include "settings/diagnostics/NativeDiagnosticsUpload.h"
#include "support/AccessFakes.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QNetworkAccessManager>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Phase = NativeDiagnosticsModel::Phase;

namespace {

class DiagnosticsUploadTest : public ::testing::Test {
protected:
    // Signs in at the reference service and stores the token, so models start signed in unless a
    // test clears it. The report is built once here and shared by the models, which lets a test
    // compare their output with m_report.
    DiagnosticsUploadTest()
    {
        m_credentials->setToken(m_service.signIn(u"writer@example.com"_s).token);
        NativeDiagnostics::Sources sources;
        sources.appInfo.version = u"1.4.0"_s;
        m_report = NativeDiagnostics::report(sources, QDateTime::currentDateTimeUtc());
    }

    // Each call gives a new model in its first phase, over the same report, service and
    // credentials. With signedIn left absent, the model's answer follows the stored token, as the
    // signed-out case below relies on.
    std::unique_ptr<NativeDiagnosticsModel> model(std::optional<bool> signedIn = std::nullopt)
    {
        return std::make_unique<NativeDiagnosticsModel>(
            m_report, NativeCloudAPIClient(m_service.baseUrl(), &m_network, {&m_log}), m_credentials, signedIn);
    }

    // What the service has stored so far. Qt turns a missing key into an empty array, so this also
    // works before anything was sent.
    QJsonArray received() { return m_service.telemetry().value(u"diagnostics"_s).toArray(); }

    ReferenceService m_service;
    QNetworkAccessManager m_network;
    // Clients get pointers to this log and to the network manager. Models are local to a test
    // body, so they are gone before these members are destroyed.
    NativeSupportLog m_log{nullptr};
    // Shared with the models, so a test signs out by clearing the token here before it makes a
    // model.
    std::shared_ptr<InMemoryCredentials> m_credentials = std::make_shared<InMemoryCredentials>();
    NativeDiagnostics::Report m_report;
};

const QString address = u"support@quirewell.app"_s;

} // namespace

TEST_F(DiagnosticsUploadTest, ASentReportIsTheShownTextAndItsReferenceIsQuoted)
{
    auto diagnostics = model();
    ASSERT_TRUE(diagnostics->isSignedIn());

    waitForTask(diagnostics->send());

    const QJsonArray stored = received();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][u"body"_s].toString(), diagnostics->text()) << "the body is the shown text, byte for byte";
    ASSERT_EQ(diagnostics->phase().kind, Phase::Kind::sent);
    EXPECT_EQ(diagnostics->phase().reference, stored[0][u"reportId"_s].toString());
}

TEST_F(DiagnosticsUploadTest, AReportIdThatIsNoSupportCodeGivesNoReference)
{
    // The service accepts the report but its id doesn't have the form of a support code. The phase
    // is still sent, because the upload worked; there is just no reference to quote.
    m_service.addFault({.method = "POST",
                        .path = "/api/diagnostics",
                        .status = 201,
                        .body = QByteArray(R"({"reportId":"report-17"})")});
    auto diagnostics = model();

    waitForTask(diagnostics->send());

    EXPECT_EQ(diagnostics->phase(), Phase::sent(std::nullopt));
}

TEST_F(DiagnosticsUploadTest, EachKindOfFailureHasItsMessageAndItsSupportCode)
{
    struct Case {
        const char* name;
        ReferenceService::Fault fault;
        QString message;
        // The code expected beside the message. It comes from the reply's request id header, so
        // the rows without that header expect none, and a closed socket has no reply to read one
        // from.
        std::optional<QString> code;
    };
    const ReferenceService::Headers coded{{"X-Request-Id", "AB3DE-F4GH7"}};
    // The 401, the 429 and the lost connection each have their own text. The 500 and a 201 without
    // a reportId share the general one: a reply that can't be read as a receipt counts as a
    // failure, unlike a receipt whose id merely has the wrong form.
    const Case cases[] = {
        {"401",
         {.method = "POST", .path = "/api/diagnostics", .status = 401},
         u"Sign in again to send this, or copy it into an email to "_s + address + u"."_s,
         std::nullopt},
        {"429",
         {.method = "POST", .path = "/api/diagnostics", .status = 429, .headers = coded},
         u"Diagnostics were sent a few times already. Try again later, or copy them into an email to "_s + address
             + u"."_s,
         u"AB3DE-F4GH7"_s},
        {"500",
         {.method = "POST", .path = "/api/diagnostics", .status = 500, .headers = coded},
         u"Quirewell couldn't send this. Copy it into an email to "_s + address + u" instead."_s,
         u"AB3DE-F4GH7"_s},
        // Twice: the network layer sends again once on a reused connection that closed.
        {"closed socket",
         {.method = "POST", .path = "/api/diagnostics", .count = 2, .closeSocket = true},
         u"Quirewell couldn't reach the server. Check your connection, or copy this into an email to "_s + address
             + u"."_s,
         std::nullopt},
        {"no reportId",
         {.method = "POST", .path = "/api/diagnostics", .status = 201, .body = QByteArray(R"({"x":1})")},
         u"Quirewell couldn't send this. Copy it into an email to "_s + address + u" instead."_s,
         std::nullopt},
    };
    for (const Case& c : cases) {
        m_service.addFault(c.fault);
        auto diagnostics = model();
        waitForTask(diagnostics->send());
        EXPECT_EQ(diagnostics->phase(), Phase::failed(c.message, c.code))
            << c.name << ": " << diagnostics->phase().message.toStdString();
        // Removes whatever is left of this row's fault, so that it can't answer the next row's
        // upload.
        m_service.clearFaults();
    }
    // A fault answers in place of the service, so none of the five uploads may have been stored.
    EXPECT_TRUE(received().isEmpty());
}

TEST_F(DiagnosticsUploadTest, TwoQuickPressesUploadOnceAndASignedOutModelSendsNothing)
{
    auto diagnostics = model();

    // Both calls run before control returns to the event loop. The first must move the phase to
    // sending before it waits for the network, because that is what the second sees and why it
    // sends nothing.
    auto first = diagnostics->send();
    auto second = diagnostics->send();
    EXPECT_EQ(diagnostics->phase(), Phase::sending());
    // Both tasks are waited for before counting, so a second upload would have had time to arrive
    // and be counted.
    waitForTask(std::move(first));
    waitForTask(std::move(second));
    EXPECT_EQ(received().size(), 1);

    m_credentials->setToken(std::nullopt);
    auto signedOut = model();
    EXPECT_FALSE(signedOut->isSignedIn());
    waitForTask(signedOut->send());
    // Sending while signed out is not a failure: the phase stays ready, no message appears, and
    // the service still holds just the one earlier report.
    EXPECT_EQ(signedOut->phase(), Phase::ready());
    EXPECT_EQ(received().size(), 1);
}

TEST_F(DiagnosticsUploadTest, CopyPutsTheSameBytesOnTheClipboardAndStaysCopied)
{
    // The send fails first, because copying into an email is what the failure texts suggest, and
    // it has to work from that phase.
    m_service.addFault({.method = "POST", .path = "/api/diagnostics", .status = 500});
    auto diagnostics = model();
    waitForTask(diagnostics->send());

    diagnostics->copy();

    EXPECT_EQ(QGuiApplication::clipboard()->text(), diagnostics->text());
    EXPECT_EQ(QGuiApplication::clipboard()->text().toUtf8(), NativeDiagnostics::body(m_report));
    EXPECT_TRUE(diagnostics->copied());
}

TEST(DiagnosticsReceiptTest, AReceiptNeedsATextReportId)
{
    // expiresAt may be missing and is then absent in the receipt.
    EXPECT_EQ(NativeDiagnosticsReceipt::decoded(R"({"reportId":"A"})"),
              (NativeDiagnosticsReceipt{u"A"_s, std::nullopt}));
    EXPECT_EQ(NativeDiagnosticsReceipt::decoded(R"({"reportId":"A","expiresAt":"2027"})"),
              (NativeDiagnosticsReceipt{u"A"_s, u"2027"_s}));
    // The last entry has a good reportId but a number for expiresAt. An optional field of the
    // wrong type makes the whole receipt unreadable; it is not treated as missing.
    for (const char* bad : {"{}", R"({"reportId":1})", "[]", "", R"({"reportId":"A","expiresAt":3})"})
        EXPECT_EQ(NativeDiagnosticsReceipt::decoded(bad), std::nullopt) << bad;
}
