// The encryption controller's refresh against the reference service: the status it decides from the
// account, the automatic unlock from a keyring copy, the reset when the account changes, and how
// overlapping refreshes run.
#include "EncryptionControllerFixture.h"

#include "crypto/E2EEAccountKey.h"

using namespace Qt::StringLiterals;

namespace {

// Checks what refresh() makes of the service's answer and of what the device already holds. A pass
// needs an identity and a readable token, fetches the account and settles the status from the
// answer. For an encrypted account it looks for a matching key in memory and then in the keyring,
// and opens the unlock sheet if neither has one. A refresh asked for during a pass leads to one
// more pass of the running sequence, which is also how a change of writer in the middle is taken
// up.
class EncryptionRefreshTest : public EncryptionControllerTest {};

TEST_F(EncryptionRefreshTest, NobodySignedInIsInactiveWithoutAnyRequest)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    // The token stays in place, so the missing identity alone has to stop the pass before it
    // fetches.
    a.identity.reset();
    m_service.clearLog();

    run(a->refresh());

    EXPECT_EQ(a->status(), Controller::Status::of(Kind::inactive));
    EXPECT_EQ(accountFetches(), 0);
}

TEST_F(EncryptionRefreshTest, NoTokenOrAnUnreadableOneIsInactiveWithoutAnyRequest)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    EncryptionDevice& b = device(u"other@example.com"_s, u"keys.b"_s);
    // Two ways to be without a token: none is stored, or the store refuses to be read. Both count
    // as signed out and not as an error.
    a.credentials->setToken(std::nullopt);
    b.credentials->refuseReads();
    m_service.clearLog();

    run(a->refresh());
    run(b->refresh());

    EXPECT_EQ(a->status(), Controller::Status::of(Kind::inactive));
    EXPECT_EQ(b->status(), Controller::Status::of(Kind::inactive));
    EXPECT_EQ(accountFetches(), 0);
}

TEST_F(EncryptionRefreshTest, AnAccountWithoutEncryptionNeedsSetupAndOffersTheSheetOnce)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);

    run(a->refresh());
    // The first refresh opened the setup sheet. Once it is dismissed, later passes must leave it
    // closed, or it would come back with every refresh.
    a->dismissSheet();
    run(a->refresh());

    EXPECT_EQ(a->status(), Controller::Status::of(Kind::needsSetup));
    EXPECT_EQ(a->setupStage(), Controller::SetupStage::choose());
    // One event over two refreshes: the start is reported with the offer of the sheet and not with
    // each pass that finds the account without encryption.
    EXPECT_EQ(a.events, QStringList{u"encryption_setup_started"_s});
    EXPECT_EQ(a->sheet(), std::nullopt);
    EXPECT_FALSE(a->accountKey());
}

TEST_F(EncryptionRefreshTest, TheStatusIsCheckingWhileTheFirstCallRuns)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    QList<Controller::Status> seen;
    // The status is read inside the handler, so the list also holds values that last only as long
    // as the fetch and are gone when run() returns.
    QObject::connect(a.controller.get(), &Controller::statusChanged, [&] { seen.append(a->status()); });

    run(a->refresh());

    // ASSERT, because the next lines read the first and last entries, which an empty list does not
    // have.
    ASSERT_GE(seen.size(), 2);
    EXPECT_EQ(seen[0], Controller::Status::of(Kind::checking));
    EXPECT_EQ(seen.last(), Controller::Status::of(Kind::needsSetup));
}

TEST_F(EncryptionRefreshTest, TheServiceAnswersDecideTheStatus)
{
    const struct {
        int status;
        Controller::Status::Kind expected;
    } cases[] = {
        {404, Kind::notOffered},
        {401, Kind::inactive},
        {426, Kind::updateRequired},
    };
    for (const auto& c : cases) {
        EncryptionDevice& a = device(u"writer%1@example.com"_s.arg(c.status), u"keys.%1"_s.arg(c.status));
        m_service.addFault(
            {.method = "GET", .path = "/api/encryption/account", .status = c.status, .body = R"({"error":"No."})"});

        run(a->refresh());

        EXPECT_EQ(a->status(), Controller::Status::of(c.expected)) << c.status;
        EXPECT_EQ(a->sheet(), std::nullopt) << c.status;
    }
}

TEST_F(EncryptionRefreshTest, NotOfferedStaysWithoutCheckingOnLaterPasses)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    // The count of two makes both refreshes get the same 404.
    m_service.addFault({.method = "GET", .path = "/api/encryption/account", .count = 2, .status = 404});
    run(a->refresh());
    QList<Controller::Status> seen;
    // Connected after the first pass, whose own changes of status are expected. In the second one
    // even a short return to checking would be recorded.
    QObject::connect(a.controller.get(), &Controller::statusChanged, [&] { seen.append(a->status()); });

    run(a->refresh());

    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(a->status(), Controller::Status::of(Kind::notOffered));
}

TEST_F(EncryptionRefreshTest, AnUnreachableServiceIsUnavailableOnlyWhileNoAccountIsKnown)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    m_service.addFault({.method = "GET",
                        .path = "/api/encryption/account",
                        .status = 500,
                        .headers = {{"X-Request-Id", "ABCDE-12345"}},
                        .body = R"({"error":"The service is down."})"});

    run(a->refresh());
    // Status and code are copied here, as the next refresh succeeds and replaces them.
    const Controller::Status first = a->status();
    const std::optional<QString> code = a->unavailableSupportCode();
    // The fault is used up, so this pass gets a real answer, and from here on the controller knows
    // an account.
    run(a->refresh());
    m_service.addFault({.method = "GET", .path = "/api/encryption/account", .count = 2, .closeSocket = true});
    run(a->refresh());

    EXPECT_EQ(first, Controller::Status::unavailable(u"The service is down."_s));
    EXPECT_EQ(code, u"ABCDE-12345"_s);
    // The closed connection changes nothing now: the last known account outweighs a failed fetch,
    // so a short outage does not take the writer's state away.
    EXPECT_EQ(a->status(), Controller::Status::of(Kind::needsSetup));
}

TEST_F(EncryptionRefreshTest, AMatchingKeyringCopyUnlocksWithoutASheet)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    setUpWithRecoveryKey(a);
    EncryptionDevice& b = device(u"writer@example.com"_s, u"keys.b"_s);
    QByteArray raw = a->accountKey()->rawRepresentation();
    // Puts the key of `a` where `b` will look for it, under the keyring name of `b` and the
    // writer's user id. `b` itself has not unlocked before, so the copy is its only source.
    m_keyring->items.insert(MemoryKeychain::key(u"keys.b"_s, u"e2ee-account-key."_s + b.identity->userId), raw);
    const int writes = m_keyring->writes;

    run(b->refresh());

    EXPECT_EQ(b->status(), Controller::Status::of(Kind::unlocked));
    EXPECT_EQ(b->sheet(), std::nullopt);
    ASSERT_TRUE(b->accountKey());
    EXPECT_EQ(b->accountKey()->id(), a->accountKey()->id());
    // An automatic unlock is reported too, with `device_keychain` as the method, unlike one from a
    // key already in memory.
    EXPECT_EQ(b.eventsNamed(u"encryption_unlock_completed"_s),
              QStringList{u"encryption_unlock_completed unlock_method=device_keychain"_s});
    EXPECT_EQ(m_keyring->writes, writes); // the copy is not written again
    ASSERT_TRUE(b->unlockKey());
    // The key is handed out together with the user it belongs to, so a caller can tell whose
    // scripts it opens.
    EXPECT_EQ(b->unlockKey()->userId, b.identity->userId);
}

TEST_F(EncryptionRefreshTest, AKeyInMemoryUnlocksWithoutTheKeyringOrAnEvent)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    // The copy is refused, so the keychain's cache holds nothing of the key either: a load would reach
    // the keyring.
    m_keyring->writeStatus = NativeKeychainBackend::authFailed;
    // The set-up succeeds although the copy is refused. The key then lives in the controller's
    // memory alone.
    setUpWithRecoveryKey(a);
    // The test rests on this: with a cached entry, a load would not reach the keyring and the
    // count below would prove nothing.
    ASSERT_FALSE(m_keychain->cachedEntry(u"keys.a"_s, u"e2ee-account-key."_s + a.identity->userId));
    const int copies = m_keyring->copies;
    a.events.clear();

    run(a->refresh());

    EXPECT_EQ(a->status(), Controller::Status::of(Kind::unlocked));
    EXPECT_EQ(m_keyring->copies, copies);
    // The controller was unlocked before the refresh and still is, so there is no new unlock to
    // report.
    EXPECT_TRUE(a.eventsNamed(u"encryption_unlock_completed"_s).isEmpty()) << a.events.join(u'|').toStdString();
}

TEST_F(EncryptionRefreshTest, WithoutAMatchingKeyTheUnlockSheetOpensOnce)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    setUpWithRecoveryKey(a);
    EncryptionDevice& b = device(u"writer@example.com"_s, u"keys.b"_s);

    run(b->refresh());
    // The sheet is noted after each step, because the next one changes it: opened by the first
    // refresh, and still closed after the second.
    const std::optional<Controller::Sheet> first = b->sheet();
    b->dismissSheet();
    run(b->refresh());
    const std::optional<Controller::Sheet> after = b->sheet();
    // The automatic offer is used up by now, but a request by the writer opens the sheet all the
    // same.
    b->presentUnlock();

    EXPECT_EQ(b->status(), Controller::Status::of(Kind::locked));
    EXPECT_EQ(first, Controller::Sheet::unlock);
    EXPECT_EQ(after, std::nullopt);
    EXPECT_EQ(b->sheet(), Controller::Sheet::unlock);
    EXPECT_FALSE(b->unlockKey());
}

TEST_F(EncryptionRefreshTest, PresentUnlockActsOnlyWhileLocked)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    run(a->refresh());
    // Closes the sheet that the refresh offered, so a sheet seen afterwards could only come from
    // presentUnlock().
    a->dismissSheet();
    a->presentUnlock(); // needsSetup
    const std::optional<Controller::Sheet> whileNeedingSetup = a->sheet();
    setUpWithRecoveryKey(a);
    a->dismissSheet();
    a->presentUnlock(); // unlocked

    EXPECT_EQ(whileNeedingSetup, std::nullopt);
    EXPECT_EQ(a->sheet(), std::nullopt);
}

TEST_F(EncryptionRefreshTest, ACheckValueThatIsNotBase64URLIsAnInvalidResponse)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    // The answer is a 200 with well-formed JSON. Only `amkCheck` is bad, as spaces and an
    // exclamation mark are not in the base64url alphabet. Without a usable check value no key can
    // be matched, so the pass ends in unavailable and not in locked.
    m_service.addFault(
        {.method = "GET",
         .path = "/api/encryption/account",
         .status = 200,
         .body = R"({"account":{"state":"encrypted","amkId":"AAAA","amkCheck":"not base64url!","methods":[]}})"});

    run(a->refresh());

    EXPECT_EQ(a->status(), Controller::Status::unavailable(u"Quirewell Cloud returned an invalid response."_s));
}

TEST_F(EncryptionRefreshTest, ThreeRefreshesDuringAPassMakeOneMorePass)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    m_service.clearLog();

    // A QCoro task starts running when it is called, up to its first wait, so this pass is already
    // under way when the next calls come.
    QCoro::Task<void> first = a->refresh();
    run(a->refresh());
    run(a->refresh());
    run(a->refresh());
    // The task cannot be copied, so it is moved into run(), which waits for the whole sequence to
    // end.
    run(std::move(first));

    // Four calls but two fetches: the first pass and one repeat. Requests made during a pass are
    // merged and not queued one by one.
    EXPECT_EQ(accountFetches(), 2);
    EXPECT_EQ(a->status(), Controller::Status::of(Kind::needsSetup));
}

// A refresh whose fetch left before the writer's set-up reached the service, and whose answer comes after
// it, holds the account as it was: it neither forgets the new key nor offers the set-up again.
TEST_F(EncryptionRefreshTest, AnAnswerFetchedBeforeTheSetUpFinishedDoesNotUndoIt)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    run(a->refresh());
    a->dismissSheet();
    a->prepareRecoveryKey();
    const QString shown = a->setupStage().recoveryKey;
    // The held answer describes the account from before the set-up. It stays with the service
    // until release() lets it go, which fixes the order that the test needs.
    m_service.addFault({.method = "GET",
                        .path = "/api/encryption/account",
                        .body = R"({"account":{"state":"none","methods":[]}})",
                        .hold = true});
    m_service.clearLog();

    QCoro::Task<void> refreshing = a->refresh();
    // Waits until the service has the request. Without this, the set-up below could get ahead of
    // the fetch, and the answer would not be an old one.
    ASSERT_EQ(m_service.waitForHeld().size(), 1);
    ASSERT_TRUE(run(a->confirmRecoveryKey(shown.right(4))));
    ASSERT_EQ(a->status(), Controller::Status::of(Kind::unlocked));
    // The old answer, with its state `none`, arrives now that the controller holds a newer account
    // and a key. The pass has to drop it and fetch again.
    ASSERT_EQ(m_service.release(), 1);
    run(std::move(refreshing));

    EXPECT_EQ(a->status(), Controller::Status::of(Kind::unlocked));
    EXPECT_TRUE(a->accountKey());
    ASSERT_TRUE(a->account());
    EXPECT_EQ(a->account()->state, NativeEncryptionAccount::State::encrypted);
    EXPECT_EQ(a->sheet(), std::nullopt) << "the set-up is not offered again";
    EXPECT_EQ(accountFetches(), 3) << "the refresh, the set-up's own reload, and the refresh fetching again";
}

TEST_F(EncryptionRefreshTest, AnotherWriterResetsEverythingOfTheFirst)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    setUpWithRecoveryKey(a);
    const ReferenceService::Account other = m_service.signIn(u"other@example.com"_s);

    // Identity and token change together, as in a real sign-in. The keyring name stays `keys.a`,
    // so it is the user id that keeps the first writer's copy from being found.
    a.identity = Controller::Identity{other.userId, u"other@example.com"_s};
    a.credentials->setToken(other.token);
    run(a->refresh());

    EXPECT_EQ(a->status(), Controller::Status::of(Kind::needsSetup));
    EXPECT_FALSE(a->accountKey());
    EXPECT_EQ(a->identityInUse(), a.identity);
    // The offer of a sheet is reset with the rest, so the new writer gets the setup sheet.
    EXPECT_EQ(a->sheet(), Controller::Sheet::setup);
}

TEST_F(EncryptionRefreshTest, ASignInAsAnotherWriterDuringAPassIsTakenUpByTheNextPass)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    setUpWithRecoveryKey(a);
    const ReferenceService::Account other = m_service.signIn(u"other@example.com"_s);
    m_service.clearLog();

    QCoro::Task<void> waiting = a->refresh();
    // The first pass has begun for the old writer before both values are swapped, so its result
    // must not be what the controller ends with.
    a.identity = Controller::Identity{other.userId, u"other@example.com"_s};
    a.credentials->setToken(other.token);
    run(a->refresh()); // only asks the running sequence for one more pass
    run(std::move(waiting));

    // One fetch for each of the two passes. The second one reads identity and token again, which
    // is what brings in the new writer.
    EXPECT_EQ(accountFetches(), 2);
    EXPECT_EQ(a->identityInUse(), a.identity);
    EXPECT_EQ(a->status(), Controller::Status::of(Kind::needsSetup));
    EXPECT_FALSE(a->accountKey());
}

TEST_F(EncryptionRefreshTest, DeactivatingForgetsTheKeyAndTheSheets)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    setUpWithRecoveryKey(a);

    // Takes effect at once and without a request: there is nothing to wait for before the checks.
    a->deactivate();

    EXPECT_EQ(a->status(), Controller::Status::of(Kind::inactive));
    EXPECT_FALSE(a->accountKey());
    EXPECT_FALSE(a->unlockKey());
    EXPECT_EQ(a->account(), std::nullopt);
    EXPECT_EQ(a->identityInUse(), std::nullopt);
    EXPECT_EQ(a->sheet(), std::nullopt);
    // A new activation offers its sheets again, and the keyring copy unlocks at once.
    run(a->refresh());
    // No key is typed here: deactivate() clears the controller's memory but leaves the keyring
    // item, and the refresh finds it there.
    EXPECT_EQ(a->status(), Controller::Status::of(Kind::unlocked));
}

} // namespace
