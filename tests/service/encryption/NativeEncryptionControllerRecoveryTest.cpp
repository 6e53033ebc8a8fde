// Setting encryption up with a recovery key and unlocking with it, end to end: two devices of one writer
// (and a second writer) with their own keyring items on one reference service.
#include "EncryptionControllerFixture.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EERandom.h"
#include "crypto/E2EERecoveryKey.h"

using namespace Qt::StringLiterals;

namespace {

// Follows a recovery key from its making to the unlock on another device, with several controllers
// on one service. The usual path is a refresh to learn the account's state, prepareRecoveryKey()
// to make and show a key, confirmRecoveryKey() with its last four characters to send the set-up,
// and unlock() on a second device of the same writer. Devices with the same address share an
// account but not a keyring name, so the second one stays locked until the key is typed. The
// service's log runs over all devices, so tests clear it just before the step whose requests they
// count.
class EncryptionRecoveryTest : public EncryptionControllerTest {
protected:
    // The ids tell a replaced method from a kept one, which a count cannot. The controller must
    // hold an account, so call it after a set-up or a refresh.
    static QStringList recoveryMethodIds(const Controller& controller)
    {
        QStringList ids;
        for (const auto& method : controller.account()->methods) {
            if (method.kindName == u"recovery-key"_s)
                ids.append(method.id);
        }
        return ids;
    }

    // Matches by prefix: `/api/encryption/methods` also takes in the paths below it, while the
    // same text with a slash at the end leaves just the paths of single methods.
    int requests(const QByteArray& method, const QByteArray& pathPrefix)
    {
        int count = 0;
        for (const auto& request : m_service.requestLog()) {
            if (request.method == method && request.path.startsWith(pathPrefix))
                ++count;
        }
        return count;
    }
};

TEST_F(EncryptionRecoveryTest, ASecondDeviceUnlocksByTypingTheRecoveryKey)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    const QString shown = setUpWithRecoveryKey(a);
    EncryptionDevice& b = device(u"writer@example.com"_s, u"keys.b"_s);
    run(b->refresh());
    ASSERT_EQ(b->status(), Controller::Status::of(Kind::locked));

    // As a writer might type it: lower case, spaces for dashes, one en dash.
    QString typed = shown.toLower();
    typed.replace(u'-', u' ');
    // Index 4 is the first separator, right after the first group of four symbols, so no symbol of
    // the key is overwritten.
    typed[4] = QChar(0x2013);
    run(b->unlock(typed));

    EXPECT_EQ(a->status(), Controller::Status::of(Kind::unlocked));
    // The stage stays at done until the sheet is dismissed, which has not happened here.
    EXPECT_EQ(a->setupStage(), Controller::SetupStage::done(NativeEncryptionAccount::Method::Kind::recoveryKey));
    EXPECT_EQ(a.eventsNamed(u"encryption_setup_completed"_s),
              QStringList{u"encryption_setup_completed recovery_method=recovery_key"_s});
    EXPECT_EQ(b->status(), Controller::Status::of(Kind::unlocked));
    ASSERT_TRUE(b->accountKey());
    EXPECT_EQ(b->accountKey()->id(), a->accountKey()->id());
    EXPECT_EQ(b->sheet(), std::nullopt);
    EXPECT_FALSE(b->isWorking());
    EXPECT_EQ(b->errorMessage(), std::nullopt);
    EXPECT_EQ(b.eventsNamed(u"encryption_unlock_completed"_s),
              QStringList{u"encryption_unlock_completed unlock_method=recovery_key"_s});
    // Both devices keep a copy in their own keyring items.
    EXPECT_TRUE(
        m_keyring->items.contains(MemoryKeychain::key(u"keys.a"_s, u"e2ee-account-key."_s + a.identity->userId)));
    // Both devices write to the same fake keyring. The user id at the end of the name is the same
    // for both, so it is the service name, `keys.a` or `keys.b`, that keeps the items apart.
    EXPECT_TRUE(
        m_keyring->items.contains(MemoryKeychain::key(u"keys.b"_s, u"e2ee-account-key."_s + b.identity->userId)));
}

TEST_F(EncryptionRecoveryTest, AnotherAccountsRecoveryKeyIsNotTheOne)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    setUpWithRecoveryKey(a);
    // A complete second account gives a key that is well formed and passes the check for typos.
    // What fails is opening the wrap of the first account with it.
    EncryptionDevice& other = device(u"other@example.com"_s, u"keys.o"_s);
    const QString othersKey = setUpWithRecoveryKey(other);
    EncryptionDevice& b = device(u"writer@example.com"_s, u"keys.b"_s);
    run(b->refresh());

    run(b->unlock(othersKey));

    EXPECT_EQ(b->status(), Controller::Status::of(Kind::locked));
    EXPECT_EQ(b->errorMessage(), u"That recovery key isn't the one for this account."_s);
    // The service refused nothing, so there is no request to quote a support code for.
    EXPECT_EQ(b->errorSupportCode(), std::nullopt);
    EXPECT_EQ(b.eventsNamed(u"encryption_unlock_failed"_s),
              QStringList{u"encryption_unlock_failed failure=wrong_key unlock_method=recovery_key"_s});
    EXPECT_FALSE(b->isWorking());
}

TEST_F(EncryptionRecoveryTest, TextsThatAreNotRecoveryKeysAreToldApartWithoutARequest)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    const QString shown = setUpWithRecoveryKey(a);
    EncryptionDevice& b = device(u"writer@example.com"_s, u"keys.b"_s);
    run(b->refresh());
    // Without the dashes, so that the cases below can cut, add or change exactly one symbol.
    const QString symbols = Controller::normalized(shown);
    const QChar last = symbols.back();
    // Swaps the last symbol for another valid one: `2` becomes `3`, and everything else becomes
    // `2`. Length and alphabet stay right, so only the key's own check can notice it.
    const QString changedLast = symbols.chopped(1) + (last == u'2' ? u'3' : u'2');
    // In order: the right length with a symbol that keys do not use, 27 symbols, 29 symbols, and
    // 28 valid symbols that fail the key's check.
    const struct {
        QString typed;
        QString message;
    } cases[] = {
        {symbols.chopped(1) + u'U', u"A recovery key has only letters and numbers."_s},
        {symbols.chopped(1), u"A recovery key is 28 letters and numbers."_s},
        {symbols + u'2', u"A recovery key is 28 letters and numbers."_s},
        {changedLast, u"That recovery key has a typo. Check it and try again."_s},
    };
    // Cleared after the refresh of `b`, so the count below covers the four tries alone.
    m_service.clearLog();

    for (const auto& c : cases) {
        run(b->unlock(c.typed));
        EXPECT_EQ(b->errorMessage(), c.message) << c.typed.toStdString();
    }

    EXPECT_EQ(requests("GET", "/api/encryption/methods"), 0);
    // The writer sees three different messages, but the events count all four tries under the one
    // reason `typo`.
    EXPECT_EQ(b.eventsNamed(u"encryption_unlock_failed failure=typo"_s).size(), 4);
}

TEST_F(EncryptionRecoveryTest, WhenBothSetUpAtOnceTheSecondGetsTheUnlockSheet)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    EncryptionDevice& b = device(u"writer@example.com"_s, u"keys.b"_s);
    // Both refresh before either confirms, so `b` still takes the account for one that needs
    // setting up when its own request goes out.
    run(a->refresh());
    run(b->refresh());
    a->prepareRecoveryKey();
    b->prepareRecoveryKey();
    // Copied now, because losing the race takes the stage of `b` back to choose and the key shown
    // there goes with it.
    const QString bShown = b->setupStage().recoveryKey;

    EXPECT_TRUE(run(a->confirmRecoveryKey(a->setupStage().recoveryKey.right(4))));
    const bool second = run(b->confirmRecoveryKey(bShown.right(4)));

    EXPECT_FALSE(second);
    // The conflict is not shown as an error. `b` takes up the account as `a` made it, and since it
    // has no key for it, the unlock sheet replaces the set-up.
    EXPECT_EQ(b->status(), Controller::Status::of(Kind::locked));
    EXPECT_EQ(b->sheet(), Controller::Sheet::unlock);
    EXPECT_EQ(b->setupStage(), Controller::SetupStage::choose());
    EXPECT_FALSE(b->isWorking());
    EXPECT_EQ(b->errorMessage(), std::nullopt);
    EXPECT_EQ(b.eventsNamed(u"encryption_setup_failed"_s),
              QStringList{u"encryption_setup_failed failure=conflict recovery_method=recovery_key"_s});
    // The key B made never reached the service: only A's recovery key opens the account.
    run(b->unlock(bShown));
    EXPECT_EQ(b->errorMessage(), u"That recovery key isn't the one for this account."_s);
}

TEST_F(EncryptionRecoveryTest, TheLastFourAreReadForgivinglyAndAnythingElseIsATypo)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    run(a->refresh());
    a->prepareRecoveryKey();
    const QString shown = a->setupStage().recoveryKey;
    const QString lastFour = shown.right(4);
    m_service.clearLog();

    // One symbol too many, nothing at all, and four that do not match. The key is normalized
    // first, so that the five are real symbols and not a dash in front of the right four.
    for (const QString& wrong : {Controller::normalized(shown).right(5), QString(), u"ZZZZ"_s}) {
        EXPECT_FALSE(run(a->confirmRecoveryKey(wrong)));
        EXPECT_EQ(a->errorMessage(), u"Those aren't the last four characters of your recovery key."_s);
    }
    // Counted before the accepted try, so the number belongs to the three wrong ones.
    const int typos = a.eventsNamed(u"encryption_setup_failed failure=typo recovery_method=recovery_key"_s).size();
    QString forgiving = lastFour.toLower();
    // With `AB01` as the last four, the text becomes `ab - 01` here and `ab - ol` after the next
    // line. Case, spaces and dashes do not matter, and the letters o and l are read as the digits
    // they resemble.
    forgiving.insert(2, u" - "_s);
    forgiving.replace(u'0', u'o').replace(u'1', u'l');
    const bool confirmed = run(a->confirmRecoveryKey(forgiving));

    EXPECT_EQ(typos, 3);
    EXPECT_TRUE(confirmed);
    // The wrong tries were turned down on the device: the accepted one made the only upload since
    // the log was cleared.
    EXPECT_EQ(requests("POST", "/api/encryption/account"), 1);
    EXPECT_EQ(a->errorMessage(), std::nullopt);
}

TEST_F(EncryptionRecoveryTest, AFailedEnrolmentCanBeRetriedWithTheKeyOnScreen)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    run(a->refresh());
    a->prepareRecoveryKey();
    const QString shown = a->setupStage().recoveryKey;
    // The first confirmation uses this fault up, so the second one reaches the service's normal
    // handling.
    m_service.addFault({.method = "POST",
                        .path = "/api/encryption/account",
                        .status = 503,
                        .headers = {{"X-Request-Id", "ABCDE-12345"}},
                        .body = R"({"error":"Try later."})"});

    EXPECT_FALSE(run(a->confirmRecoveryKey(shown.right(4))));
    // Message and code are copied before the retry, because success clears what the failure left
    // on the controller.
    const std::optional<QString> message = a->errorMessage();
    const std::optional<QString> code = a->errorSupportCode();
    // No prepareRecoveryKey() in between: a failed upload has to keep the stage and the key, or
    // the writer would have noted down a key that opens nothing.
    EXPECT_TRUE(run(a->confirmRecoveryKey(shown.right(4))));
    EncryptionDevice& b = device(u"writer@example.com"_s, u"keys.b"_s);
    run(b->refresh());
    // Unlocking elsewhere proves that the retry sealed the account for the key that was on screen,
    // and not for a newly made one.
    run(b->unlock(shown));

    EXPECT_EQ(message, u"Try later."_s);
    EXPECT_EQ(code, u"ABCDE-12345"_s);
    EXPECT_EQ(a.eventsNamed(u"encryption_setup_failed"_s).size(), 1);
    EXPECT_EQ(b->status(), Controller::Status::of(Kind::unlocked));
}

TEST_F(EncryptionRecoveryTest, ANewRecoveryKeyReplacesTheOldOnlyOnceAccepted)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    const QString oldKey = setUpWithRecoveryKey(a);
    // Kept for comparison: there is one recovery-key method before and after the replacement, so
    // only the id shows whether it is a new one.
    const QStringList oldIds = recoveryMethodIds(*a);
    a.events.clear();

    // A refused upload removes nothing.
    a->presentNewRecoveryKey();
    EXPECT_EQ(a->sheet(), Controller::Sheet::newRecoveryKey);
    m_service.addFault({.method = "POST", .path = "/api/encryption/methods", .status = 500});
    EXPECT_FALSE(run(a->confirmRecoveryKey(a->setupStage().recoveryKey.right(4))));
    // Fetches the list again, so the comparison is with what the service holds and not with what
    // the controller remembers.
    run(a->refresh());
    EXPECT_EQ(recoveryMethodIds(*a), oldIds);

    a->presentNewRecoveryKey();
    const QString newKey = a->setupStage().recoveryKey;
    EXPECT_TRUE(run(a->confirmRecoveryKey(newKey.right(4))));
    EncryptionDevice& b = device(u"writer@example.com"_s, u"keys.b"_s);
    run(b->refresh());
    run(b->unlock(oldKey));
    // Copied before the next unlock, so the check below is on the result of the old key.
    const std::optional<QString> oldKeyMessage = b->errorMessage();
    run(b->unlock(newKey));

    EXPECT_EQ(recoveryMethodIds(*a).size(), 1);
    // The old method must be gone and not just joined by a new one, or a key that the writer has
    // given up would still open the account.
    EXPECT_FALSE(oldIds.contains(recoveryMethodIds(*a).first()));
    EXPECT_EQ(a->status(), Controller::Status::of(Kind::unlocked));
    EXPECT_TRUE(a.events.isEmpty()) << a.events.join(u'|').toStdString(); // no events for a replacement
    EXPECT_EQ(oldKeyMessage, u"That recovery key isn't the one for this account."_s);
    EXPECT_EQ(b->status(), Controller::Status::of(Kind::unlocked));
}

TEST_F(EncryptionRecoveryTest, SheetsAndStagesFollowTheirRules)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    run(a->refresh());
    a->presentNewRecoveryKey(); // only when unlocked
    // The call was ignored: this is still the setup sheet that the refresh offered, with its stage
    // untouched.
    EXPECT_EQ(a->sheet(), Controller::Sheet::setup);
    EXPECT_EQ(a->setupStage(), Controller::SetupStage::choose());

    // Two choices in a row: only the last key shown can be confirmed.
    a->prepareRecoveryKey();
    const QString first = a->setupStage().recoveryKey;
    a->prepareRecoveryKey();
    const QString second = a->setupStage().recoveryKey;
    EXPECT_NE(first, second);
    // Two random keys can end in the same four characters. The first key's ending would then be
    // accepted, and the test would fail by chance.
    if (first.right(4) != second.right(4))
        EXPECT_FALSE(run(a->confirmRecoveryKey(first.right(4))));

    // Dismissed at the key: the stage stays but the key on screen is gone.
    a->dismissSheet();
    EXPECT_EQ(a->setupStage(), Controller::SetupStage::showing(second));
    EXPECT_FALSE(run(a->confirmRecoveryKey(second.right(4))));

    // iCloud Keychain cannot be built here: the choice changes nothing and sends nothing.
    m_service.clearLog();
    run(a->keepInICloudKeychain());
    EXPECT_EQ(a->status(), Controller::Status::of(Kind::needsSetup));
    EXPECT_TRUE(m_service.requestLog().isEmpty());

    // Presenting the set-up starts over from the choice, so a new key has to be made before
    // anything can be confirmed.
    a->presentSetup();
    EXPECT_EQ(a->sheet(), Controller::Sheet::setup);
    EXPECT_EQ(a->setupStage(), Controller::SetupStage::choose());
    a->prepareRecoveryKey();
    EXPECT_TRUE(run(a->confirmRecoveryKey(a->setupStage().recoveryKey.right(4))));
    a->presentSetup(); // only when setup is needed
    EXPECT_EQ(a->setupStage(), Controller::SetupStage::done(NativeEncryptionAccount::Method::Kind::recoveryKey));
    a->dismissSheet();
    // A dismissal after the end takes the stage back to choose, unlike the one at the key above,
    // which left it where it was.
    EXPECT_EQ(a->setupStage(), Controller::SetupStage::choose());
    EXPECT_EQ(a->sheet(), std::nullopt);
}

TEST_F(EncryptionRecoveryTest, AWrapOfAnOlderKeyIsPassedOverForTheNextMethod)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    const QString shown = setUpWithRecoveryKey(a);
    // Gives the raw secret behind the text, which sealForRecovery() takes. Dereferenced at once,
    // as the text comes straight from a set-up that worked.
    QByteArray recovery = *E2EERecoveryKey::parse(shown);
    // Random bytes make a valid account key that has nothing to do with this account's own, and so
    // can play the older one.
    QByteArray olderRaw = E2EERandom::bytes(32);
    const E2EEAccountKey older = *E2EEAccountKey::fromRawRepresentation(olderRaw);
    // The wraps go up through a client of the test's own, because a controller would seal the key
    // it holds and not the older one.
    const NativeCloudAPIClient client(m_service.baseUrl(), NativeCloudAPIClient::sharedSession(), {&m_log});
    const QString token = *a.credentials->token();
    const QString firstId = a->account()->methods.first().id;
    // The account lists the older key's wrap first, then a wrap of the account's key.
    for (const E2EEAccountKey* key : {&older, a->accountKey().get()}) {
        // Both wraps are sealed with the same recovery secret for the same user, so the typed key
        // opens either. What tells them apart is the account key inside.
        NativeEncryptionMethodUpload upload{
            u"recovery-key"_s, E2EEBytes::base64URL(*key->sealForRecovery(recovery, a.identity->userId)), {}, {}};
        ASSERT_TRUE(run(client.addMethod(upload, token)));
    }
    // Removed after the uploads, so the account is not left without a method in between. With the
    // set-up's own wrap gone, the older key's wrap comes first in the list.
    ASSERT_TRUE(run(client.removeMethod(firstId, token)));
    E2EEBytes::wipe(recovery);
    E2EEBytes::wipe(olderRaw);
    EncryptionDevice& b = device(u"writer@example.com"_s, u"keys.b"_s);
    run(b->refresh());
    ASSERT_EQ(recoveryMethodIds(*b).size(), 2);
    m_service.clearLog();

    run(b->unlock(shown));

    EXPECT_EQ(b->status(), Controller::Status::of(Kind::unlocked));
    EXPECT_EQ(b->accountKey()->id(), a->accountKey()->id());
    EXPECT_EQ(b->errorMessage(), std::nullopt);
    // A wrap that is passed over is not a failed unlock, so neither a message nor an event may
    // remain of it.
    EXPECT_TRUE(b.eventsNamed(u"encryption_unlock_failed"_s).isEmpty());
    EXPECT_EQ(requests("GET", "/api/encryption/methods/"), 2); // the first wrap was tried and passed over
}

TEST_F(EncryptionRecoveryTest, AFailedWrapFetchEndsTheUnlockWithTheServiceMessage)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    const QString shown = setUpWithRecoveryKey(a);
    EncryptionDevice& b = device(u"writer@example.com"_s, u"keys.b"_s);
    run(b->refresh());
    // Added after the refresh of `b`, and the path matches single methods only, so the fault meets
    // the fetch of the wrap.
    m_service.addFault({.method = "GET",
                        .path = "/api/encryption/methods/*",
                        .status = 500,
                        .headers = {{"X-Request-Id", "ABCDE-12345"}},
                        .body = R"({"error":"Not now."})"});

    run(b->unlock(shown));

    EXPECT_EQ(b->status(), Controller::Status::of(Kind::locked));
    // The typed key is the right one. The writer must see the service's text and not be told that
    // the key is wrong, and the support code is the value of the `X-Request-Id` header.
    EXPECT_EQ(b->errorMessage(), u"Not now."_s);
    EXPECT_EQ(b->errorSupportCode(), u"ABCDE-12345"_s);
    EXPECT_FALSE(b->isWorking());
}

TEST_F(EncryptionRecoveryTest, RecoveryWrapsForCopiesNeedAnUnlockedAccount)
{
    EncryptionDevice& a = device(u"writer@example.com"_s, u"keys.a"_s);
    setUpWithRecoveryKey(a);
    EncryptionDevice& b = device(u"writer@example.com"_s, u"keys.b"_s);
    run(b->refresh());

    // `b` knows the account and its methods but has no account key, so it gives nothing at all
    // instead of a partial result.
    const std::optional<NativeCloudCopyKeys> locked = run(b->recoveryWrapsForCopies());
    const std::optional<NativeCloudCopyKeys> keys = run(a->recoveryWrapsForCopies());

    EXPECT_EQ(locked, std::nullopt);
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->userId, a.identity->userId);
    EXPECT_EQ(keys->amkCheck, *a->account()->amkCheck);
    EXPECT_EQ(keys->methodIds, recoveryMethodIds(*a));
    // One wrap for the one recovery-key method, in step with the list of method ids.
    EXPECT_EQ(keys->recoveryWrapped.size(), 1);
}

} // namespace
