// Device pairing end to end: two computers of one writer on one reference service, each with its own
// keyring. A is set up and watches for requests; B is locked and asks for the key.
#include "EncryptionControllerFixture.h"

#include "service/encryption/NativeAccountKeyStore.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEContext.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEPairing.h"
#include "crypto/E2EEPairingPrivateKey.h"
#include "crypto/E2EERandom.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Both computers and the hand-played ones sign in with this address, so they share one account at
// the service.
const QString email = u"ada@example.org"_s;
const QString expiredText = u"The request expired. Start again when your other device is nearby."_s;
const QString declinedText = u"Your other device declined. Start again if that wasn't meant."_s;
const QString mismatchText = u"The key from your other device didn't check out. Start again."_s;

// Drives both computers by a clock the tests move by hand. Each computer's loops sleep on that
// clock, and its count of pending sleepers tells a test when they have finished a pass: one while
// only A watches, two while B also waits for an answer.
class PairingTest : public EncryptionControllerTest {
protected:
    // A set up with a recovery key (and so watching), B the same writer's locked computer.
    void SetUp() override
    {
        EncryptionControllerTest::SetUp();
        a = &device(email, u"keyring-a"_s);
        // Makes the account key and leaves A unlocked; B depends on this, since a computer is
        // locked only when the account has a key that it lacks.
        setUpWithRecoveryKey(*a);
        ASSERT_EQ(a->controller->status(), Controller::Status::of(Kind::unlocked));
        b = &device(email, u"keyring-b"_s);
        // B's keyring is empty, so the refresh finds an encrypted account and no key for it.
        run((*b)->refresh());
        ASSERT_EQ((*b)->status(), Controller::Status::of(Kind::locked));
    }

    // Both clocks, the service's and the computers', move together.
    void advance(double seconds, bool serviceToo = true)
    {
        // The service moves first, so that a loop woken by the second step already meets the
        // service at the new time. With `serviceToo` false only the computers age, which lets a
        // test make one side expire before the other.
        if (serviceToo)
            m_service.advanceClock(seconds);
        m_clock.advance(seconds);
    }

    // Moves time a second at a time until `done`; after each second, every loop that woke finishes its pass
    // and waits again, or `done` holds.
    bool stepUntil(const std::function<bool()>& done, int maxSeconds = 30)
    {
        for (int second = 0; second < maxSeconds && !done(); ++second) {
            // Taken before the step, as the number of sleepers to get back to once the woken loops
            // have done their work.
            const int waiting = m_clock.pendingCount();
            advance(1);
            // Requests run in real time while the clock stands still. Stepping on before the loops
            // sleep again would move time past them, and their next sleep would start too late.
            if (!QTest::qWaitFor([&] { return done() || m_clock.pendingCount() >= waiting; }, 5000))
                return false;
        }
        // Asked once more, as the last second allowed may be the one that brought `done` about.
        return done();
    }

    // Until both computers show their code: A answers at its next 5 s check, B reveals, A checks the reveal.
    void untilBothShowCodes()
    {
        run((*b)->requestApproval());
        ASSERT_TRUE((*b)->pairingRequest());
        // Thirty steps are the default limit, enough for A's check after 5 s and the exchange that
        // follows it.
        ASSERT_TRUE(stepUntil([&] { return (*a)->pairingApproval() && (*b)->pairingRequest()->code; }));
    }

    // Reads the pairing as the owner of `token` sees it. An answer without a pairing gives an
    // empty object, so a contains() on it is simply false.
    QJsonObject pairingAtService(const QString& id, const QString& token)
    {
        return m_service.sendJson("GET", "/api/encryption/pairings/" + id.toUtf8(), {}, token)
            .json()
            .value(u"pairing"_s)
            .toObject();
    }

    // Counts over the whole log since the fixture started, so tests either expect a total or
    // compare with an earlier count. The suffix also separates paths: "/api/encryption/pairings"
    // matches the creating call but not ".../approve".
    int requests(const QByteArray& method, const QByteArray& pathSuffix)
    {
        int count = 0;
        for (const auto& request : m_service.requestLog())
            count += request.method == method && request.path.endsWith(pathSuffix);
        return count;
    }

    EncryptionDevice* a = nullptr;
    EncryptionDevice* b = nullptr;
};

TEST_F(PairingTest, BothShowTheSameCodeAndApprovingGivesTheNewComputerTheKey)
{
    untilBothShowCodes();

    const QString code = *(*b)->pairingRequest()->code;
    // The pattern keeps leading zeros in view: a code such as 004217 must show all six digits.
    EXPECT_TRUE(QRegularExpression(u"^[0-9]{6}$"_s).match(code).hasMatch()) << code.toStdString();
    EXPECT_EQ((*a)->pairingApproval()->code, code);
    EXPECT_EQ((*a)->pairingApproval()->id, (*b)->pairingRequest()->id);

    run((*a)->approvePairing());

    EXPECT_FALSE((*a)->pairingApproval());
    EXPECT_FALSE((*a)->approvalError());
    EXPECT_FALSE((*a)->isWorking());
    // Approving only puts the sealed key at the service; B picks it up at a later check, so time
    // has to move before it unlocks.
    ASSERT_TRUE(stepUntil([&] { return (*b)->status().is(Kind::unlocked); }));
    ASSERT_TRUE((*b)->accountKey());
    EXPECT_EQ((*b)->accountKey()->id(), (*a)->accountKey()->id());
    // The id and the check value are compared on both sides, which shows that B holds the same key
    // and not just a key.
    EXPECT_EQ((*b)->accountKey()->check(), (*a)->accountKey()->check());
    EXPECT_FALSE((*b)->pairingRequest());
    EXPECT_NE((*b)->sheet(), Controller::Sheet::unlock);
    // Unlocked by hand: B keeps a keyring copy of its own.
    EXPECT_TRUE(m_keyring->items.contains(
        MemoryKeychain::key(u"keyring-b"_s, NativeAccountKeyStore::account(b->identity->userId))));
    // Each side records its own end of the pairing, told apart only by the role.
    EXPECT_EQ(a->eventsNamed(u"pairing_finished"_s), QStringList{u"pairing_finished outcome=keyed role=approver"_s});
    EXPECT_EQ(b->eventsNamed(u"pairing_finished"_s), QStringList{u"pairing_finished outcome=keyed role=requester"_s});
    EXPECT_EQ(b->eventsNamed(u"encryption_unlock_completed"_s),
              QStringList{u"encryption_unlock_completed unlock_method=pairing"_s});
}

TEST_F(PairingTest, DeclineOnTheTrustedComputerEndsTheRequestWithTheDeclineText)
{
    untilBothShowCodes();
    // Remembers the id and code on show, since the panel must keep both when the decline text is
    // added to it.
    const auto shown = (*b)->pairingRequest();

    run((*a)->declinePairing());

    EXPECT_FALSE((*a)->pairingApproval());
    ASSERT_TRUE(stepUntil([&] { return (*b)->pairingRequest()->failure.has_value(); }));
    EXPECT_EQ((*b)->pairingRequest(), (Controller::PairingRequest{shown->id, shown->code, declinedText}));
    EXPECT_TRUE((*b)->status().is(Kind::locked));
    EXPECT_EQ(a->eventsNamed(u"pairing_finished"_s), QStringList{u"pairing_finished outcome=declined role=approver"_s});
    EXPECT_EQ(b->eventsNamed(u"pairing_finished"_s),
              QStringList{u"pairing_finished outcome=declined role=requester"_s});
    // The unlock event files a decline under "canceled", while the pairing event above says
    // "declined".
    EXPECT_EQ(b->eventsNamed(u"encryption_unlock_failed"_s),
              QStringList{u"encryption_unlock_failed failure=canceled unlock_method=pairing"_s});

    // The ended request is not reported or declined again when the writer leaves.
    const int declines = requests("POST", "/decline");
    run((*b)->cancelPairingRequest());
    EXPECT_FALSE((*b)->pairingRequest());
    EXPECT_EQ(requests("POST", "/decline"), declines);
    EXPECT_EQ(b->eventsNamed(u"pairing_finished"_s).size(), 1);
}

TEST_F(PairingTest, ARevealThatBreaksItsCommitmentIsDeclinedSilently)
{
    // The asking side played by hand: it commits to one nonce and reveals another.
    const ReferenceService::Account asking = m_service.signIn(email);
    const auto key = E2EEPairingPrivateKey::generate();
    const QByteArray nonce = E2EERandom::bytes(32);
    // The commitment binds the public key and the nonce together before A answers, so neither can
    // be picked afterwards to suit A's key.
    const QByteArray commitment = *E2EEPairing::commitment(key.publicKey(), nonce);
    const auto created = m_service.sendJson("POST", "/api/encryption/pairings",
                                            {{u"commitment"_s, E2EEBytes::base64URL(commitment)}}, asking.token);
    const QString id = created.json().value(u"pairing"_s).toObject().value(u"id"_s).toString();
    ASSERT_FALSE(id.isEmpty()) << created.body.toStdString();
    // A has to answer first: a reveal is only of use once the approver's public key is at the
    // service.
    ASSERT_TRUE(stepUntil([&] { return pairingAtService(id, asking.token).contains(u"approverPublicKey"_s); }));

    // The true public key goes with a fresh nonce of the right length, 32 bytes, so the broken
    // commitment is the only thing wrong with it.
    m_service.sendJson("POST", "/api/encryption/pairings/" + id.toUtf8() + "/reveal",
                       {{u"publicKey"_s, E2EEBytes::base64URL(key.publicKey())},
                        {u"nonce"_s, E2EEBytes::base64URL(E2EERandom::bytes(32))}},
                       asking.token);

    ASSERT_TRUE(stepUntil([&] { return pairingAtService(id, asking.token).value(u"status"_s) == u"declined"_s; }));
    // Silent for the writer: A shows neither a code nor an error, and only the event below tells
    // of the mismatch.
    EXPECT_FALSE((*a)->pairingApproval());
    EXPECT_FALSE((*a)->approvalError());
    EXPECT_EQ(a->eventsNamed(u"pairing_finished"_s), QStringList{u"pairing_finished outcome=mismatch role=approver"_s});
    // Forgotten for good: later checks do not answer it again.
    const int answers = requests("POST", "/approve");
    advance(30);
    // One sleeper is A's watch alone, as B never asked in this test. Waiting for it makes sure
    // that A's check after the jump is over before requests are counted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_clock.pendingCount() == 1; }, 5000));
    EXPECT_EQ(requests("POST", "/approve"), answers);
}

TEST_F(PairingTest, AKeyThatIsNotTheAccountsEndsTheRequestWithoutUnlocking)
{
    // The trusted side played by hand, sealing another account's key for B.
    m_service.addFault({.method = "GET", .path = "/api/encryption/pairings/pending", .count = 1000, .status = 503});
    run((*b)->requestApproval());
    const QString id = (*b)->pairingRequest()->id;
    // Acting as the trusted side takes a token of A's session, not B's.
    const QString token = *a->credentials->token();
    const auto approver = E2EEPairingPrivateKey::generate();
    m_service.sendJson("POST", "/api/encryption/pairings/" + id.toUtf8() + "/approve",
                       {{u"approverPublicKey"_s, E2EEBytes::base64URL(approver.publicKey())}}, token);
    // B shows its code once it has the approver's key and has revealed its own, which the next
    // step needs to read.
    ASSERT_TRUE(stepUntil([&] { return (*b)->pairingRequest()->code.has_value(); }));
    const QJsonObject revealed = pairingAtService(id, token);
    // Takes the requester's key under `publicKey` and falls back to `requesterPublicKey` if that
    // is absent.
    const QByteArray requesterKey =
        *E2EEBytes::data(revealed.value(u"publicKey"_s).toString(revealed.value(u"requesterPublicKey"_s).toString()));
    // The wrapping key is made with the id of the real account key, so the answer claims to carry
    // the key B expects.
    const auto wrapKey = approver.wrapKey(requesterKey, (*a)->accountKey()->id());
    ASSERT_TRUE(wrapKey);
    const auto other = *E2EEAccountKey::fromRawRepresentation(E2EERandom::bytes(32));
    // The context names B's user id and this pairing, as a proper answer would; what is inside is
    // another key, made from 32 random bytes.
    const auto sealed = E2EEEnvelope::seal(
        other.rawRepresentation(), *wrapKey,
        E2EEContext{E2EEEnvelopeKind::pairing, b->identity->userId, id, std::nullopt, std::nullopt, std::nullopt},
        false);
    ASSERT_TRUE(sealed);

    m_service.sendJson("POST", "/api/encryption/pairings/" + id.toUtf8() + "/key",
                       {{u"wrappedAmk"_s, E2EEBytes::base64URL(*sealed)}}, token);

    ASSERT_TRUE(stepUntil([&] { return (*b)->pairingRequest()->failure.has_value(); }));
    EXPECT_EQ((*b)->pairingRequest()->failure, mismatchText);
    // The code stays on the panel beside the failure text, and B neither unlocks nor holds on to
    // the key it was sent.
    EXPECT_TRUE((*b)->pairingRequest()->code.has_value());
    EXPECT_TRUE((*b)->status().is(Kind::locked));
    EXPECT_FALSE((*b)->accountKey());
    EXPECT_EQ(b->eventsNamed(u"pairing_finished"_s),
              QStringList{u"pairing_finished outcome=mismatch role=requester"_s});
}

// Nobody answers: A cannot list pending pairings. Either B's own 600 s run out first, or the service ends
// the pairing first; both show the expiry text.
TEST_F(PairingTest, UnansweredRequestExpiresAfterSixHundredSeconds)
{
    for (const bool serviceEndsIt : {false, true}) {
        SCOPED_TRACE(serviceEndsIt ? "the service ends it" : "the computer's deadline");
        // Added on each pass because clearFaults() at the end of the loop removes it.
        m_service.addFault({.method = "GET", .path = "/api/encryption/pairings/pending", .count = 1000, .status = 503});
        // Events of the first pass would otherwise be counted in the second, where one of each is
        // expected.
        b->events.clear();
        run((*b)->requestApproval());
        ASSERT_TRUE((*b)->pairingRequest());
        EXPECT_FALSE((*b)->pairingRequest()->failure);

        if (serviceEndsIt) {
            // 601 s at the service is past the pairing's life, while B's own clock moves by only 2
            // s, just enough to make it check. The expiry can then only come from the service's
            // answer.
            m_service.advanceClock(601);
            advance(2, false);
        } else {
            // 598 s is just short of B's deadline, so the request must still be open; the 2 s
            // after it reach 600. The service's clock stands still, so it cannot be the one that
            // ends the pairing.
            advance(598, false);
            // Two sleepers, A's watch and B's wait, show that both are through with the long jump.
            ASSERT_TRUE(QTest::qWaitFor([&] { return m_clock.pendingCount() == 2; }, 5000));
            EXPECT_FALSE((*b)->pairingRequest()->failure);
            advance(2, false);
        }

        ASSERT_TRUE(QTest::qWaitFor([&] { return (*b)->pairingRequest()->failure.has_value(); }, 5000));
        EXPECT_EQ((*b)->pairingRequest()->failure, expiredText);
        EXPECT_EQ(b->eventsNamed(u"pairing_finished"_s),
                  QStringList{u"pairing_finished outcome=expired role=requester"_s});
        EXPECT_EQ(b->eventsNamed(u"encryption_unlock_failed"_s),
                  QStringList{u"encryption_unlock_failed failure=expired unlock_method=pairing"_s});
        // Back to one sleeper: B's loop has ended with its request and only A's watch is left, so
        // the next pass starts as this one did.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_clock.pendingCount() == 1; }, 5000));
        m_service.clearFaults();
    }
}

TEST_F(PairingTest, AskingAgainOnlyAfterAnEndAndLeavingDeclinesAnOpenRequest)
{
    // Finished by run() when the service has created the pairing, so the id is there to be read at
    // once.
    run((*b)->requestApproval());
    const QString first = (*b)->pairingRequest()->id;

    // While a request is open, asking again does nothing.
    run((*b)->requestApproval());
    EXPECT_EQ((*b)->pairingRequest()->id, first);
    // One creating call in the log: the second request was turned away on the computer and did not
    // reach the service.
    EXPECT_EQ(requests("POST", "/api/encryption/pairings"), 1);

    // Leaving declines the open request at the service and reports it canceled.
    run((*b)->cancelPairingRequest());
    EXPECT_FALSE((*b)->pairingRequest());
    // Asked of the service with B's own token, to prove that leaving ended the pairing there and
    // not just on B's panel.
    EXPECT_EQ(pairingAtService(first, *b->credentials->token()).value(u"status"_s), u"declined"_s);
    EXPECT_EQ(b->eventsNamed(u"pairing_finished"_s),
              QStringList{u"pairing_finished outcome=canceled role=requester"_s});

    // An unlocked computer does not ask.
    run((*a)->requestApproval());
    // A holds the account key already, so the call leaves no request behind.
    EXPECT_FALSE((*a)->pairingRequest());
}

TEST_F(PairingTest, StartingAgainAfterAFailureDeclinesTheOldPairingAndMakesANewKey)
{
    untilBothShowCodes();
    run((*a)->declinePairing());
    ASSERT_TRUE(stepUntil([&] { return (*b)->pairingRequest()->failure.has_value(); }));
    const QString old = (*b)->pairingRequest()->id;
    // A failing decline does not stop the new request.
    m_service.addFault({.method = "POST", .path = "/api/encryption/pairings/*", .count = 1, .status = 500});

    run((*b)->requestApproval());

    ASSERT_TRUE((*b)->pairingRequest());
    // A new id with neither code nor failure shows that nothing of the ended request was carried
    // over.
    EXPECT_NE((*b)->pairingRequest()->id, old);
    EXPECT_FALSE((*b)->pairingRequest()->code);
    EXPECT_FALSE((*b)->pairingRequest()->failure);
    EXPECT_FALSE((*b)->errorMessage());
}

TEST_F(PairingTest, ASendThatFailsKeepsThePanelAndApprovingAgainSendsTheKey)
{
    untilBothShowCodes();
    // The whole approval is kept for comparison, so the id and the code must both survive the
    // failed send.
    const auto approval = (*a)->pairingApproval();
    // One failure only: it meets the sending of the key, and the second try gets through.
    m_service.addFault({.method = "POST",
                        .path = "/api/encryption/pairings/*",
                        .count = 1,
                        .status = 503,
                        .headers = {{"X-Request-Id", "ABCDE-12345"}}});

    run((*a)->approvePairing());

    EXPECT_EQ((*a)->approvalError(), u"Quirewell couldn't send the key. Check your connection and try again."_s);
    // The support code is the X-Request-Id header of the failed answer, which the writer can
    // quote.
    EXPECT_EQ((*a)->approvalSupportCode(), u"ABCDE-12345"_s);
    EXPECT_EQ((*a)->pairingApproval(), approval);
    EXPECT_FALSE((*a)->isWorking());
    // The failed send is recorded although the pairing is still open and completes below.
    EXPECT_EQ(a->eventsNamed(u"pairing_finished"_s), QStringList{u"pairing_finished outcome=failed role=approver"_s});

    run((*a)->approvePairing());

    EXPECT_FALSE((*a)->pairingApproval());
    EXPECT_FALSE((*a)->approvalError());
    // The support code must go together with the error text, or it would point at a failure that
    // is over.
    EXPECT_FALSE((*a)->approvalSupportCode());
    ASSERT_TRUE(stepUntil([&] { return (*b)->status().is(Kind::unlocked); }));
    EXPECT_EQ((*b)->accountKey()->id(), (*a)->accountKey()->id());
}

TEST_F(PairingTest, APairingWhoseCommitmentIsNotThirtyTwoBytesIsNeverAnswered)
{
    const ReferenceService::Account asking = m_service.signIn(email);
    // One byte short and one byte long, so a check for a minimum or a maximum alone would let one
    // of them through.
    for (const int length : {31, 33}) {
        SCOPED_TRACE(length);
        const auto created =
            m_service.sendJson("POST", "/api/encryption/pairings",
                               {{u"commitment"_s, E2EEBytes::base64URL(QByteArray(length, 'c'))}}, asking.token);
        const QString id = created.json().value(u"pairing"_s).toObject().value(u"id"_s).toString();
        ASSERT_FALSE(id.isEmpty()) << created.body.toStdString();

        // Two separate jumps with a wait after each give A two checks, since one jump wakes a
        // sleeping loop once however long it is.
        advance(10);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_clock.pendingCount() == 1; }, 5000));
        advance(5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_clock.pendingCount() == 1; }, 5000));

        EXPECT_EQ(requests("POST", "/approve"), 0);
        // Looks at the pairing itself as well as the log: no approver key means that A's public
        // key was never given out.
        EXPECT_FALSE(pairingAtService(id, asking.token).contains(u"approverPublicKey"_s));
        // Ends this pairing by hand, so the next length starts with no open one from the same
        // account.
        m_service.sendJson("POST", "/api/encryption/pairings/" + id.toUtf8() + "/decline", {}, asking.token);
    }
}

TEST_F(PairingTest, APairingAnotherDeviceAnsweredFirstIsLeftAlone)
{
    // The pattern covers the calls below a pairing and not the one that creates it, so B's request
    // goes through and the single 409 is spent on A's approve call.
    m_service.addFault({.method = "POST",
                        .path = "/api/encryption/pairings/*",
                        .count = 1,
                        .status = 409,
                        .body = R"({"error":"pairing_answered","message":"This pairing was answered already."})"});
    run((*b)->requestApproval());

    // Five seconds bring A to its next check, where it finds B's pairing and tries to answer.
    advance(5);
    // The approve call alone is not enough to wait for: both loops must be asleep again, or the
    // next jump would pass them by.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return requests("POST", "/approve") == 1 && m_clock.pendingCount() == 2; }, 5000));
    advance(20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_clock.pendingCount() == 2; }, 5000));

    // Still one after 20 more seconds: A remembers a pairing that was answered elsewhere and does
    // not try again.
    EXPECT_EQ(requests("POST", "/approve"), 1);
    EXPECT_FALSE((*a)->pairingApproval());
    EXPECT_FALSE((*b)->pairingRequest()->code);
    // A took no part in this pairing, so it reports no end to it, not even a failed one.
    EXPECT_TRUE(a->eventsNamed(u"pairing_finished"_s).isEmpty());
}

TEST_F(PairingTest, ARefusedRequestShowsTheServiceFailure)
{
    // The path without a wildcard meets the creating call itself, so B never gets a pairing id.
    m_service.addFault({.method = "POST",
                        .path = "/api/encryption/pairings",
                        .count = 1,
                        .status = 503,
                        .headers = {{"X-Request-Id", "ABCDE-12345"}}});

    run((*b)->requestApproval());

    EXPECT_FALSE((*b)->pairingRequest());
    // With no request to hang a failure on, the error goes to the controller's general message and
    // its support code.
    EXPECT_TRUE((*b)->errorMessage().has_value());
    EXPECT_EQ((*b)->errorSupportCode(), u"ABCDE-12345"_s);
    EXPECT_FALSE((*b)->isWorking());
    // The attempt is still recorded as failed, though no panel was ever shown for it.
    EXPECT_EQ(b->eventsNamed(u"pairing_finished"_s), QStringList{u"pairing_finished outcome=failed role=requester"_s});
}

} // namespace
