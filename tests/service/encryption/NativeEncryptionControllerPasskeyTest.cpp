// Passkeys as unlock methods, driven by a fake authenticator, and removing methods: adding a passkey
// (with the PRF at registration or from a second assertion), unlocking with it, a cancelled dialog, an
// authenticator without the PRF, and the removal rule.
#include "EncryptionControllerFixture.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"

using namespace Qt::StringLiterals;

namespace {

// Runs a controller through adding, using and removing passkeys, with a fake authenticator
// standing where the system dialog would be. A test starts from the device behind `m_a`, already
// set up and unlocked with a recovery key. One that needs a second device calls lockedDevice()
// after the passkey was added, because the refresh in it fetches the list of methods that the
// unlock then works from. Outcomes are read from the controller's state, from the ceremonies that
// each device's fake records, and from the log of the service that the devices share.
class EncryptionPasskeyTest : public EncryptionControllerTest {
protected:
    // A writer whose account is set up with a recovery key on `a`, and a locked second device `b`.
    void SetUp() override
    {
        EncryptionControllerTest::SetUp();
        m_a = &device(u"writer@example.com"_s, u"keys.a"_s);
        m_recoveryKey = setUpWithRecoveryKey(*m_a);
        m_a->events.clear();
    }

    EncryptionDevice& lockedDevice()
    {
        // The other keyring name keeps the copy that `a` stored out of reach, so the refresh finds
        // no key and ends in locked instead of unlocking by itself.
        EncryptionDevice& b = device(u"writer@example.com"_s, u"keys.b"_s);
        run(b->refresh());
        // EXPECT and not ASSERT: a failed ASSERT returns without a value, which does not compile
        // in a function that returns a reference.
        EXPECT_EQ(b->status(), Controller::Status::of(Kind::locked));
        return b;
    }

    // Picks by kind name and keeps the order of the account's list. The controller must hold an
    // account, so call it after a set-up or a refresh.
    QList<NativeEncryptionAccount::Method> passkeysOf(const Controller& controller)
    {
        QList<NativeEncryptionAccount::Method> found;
        for (const auto& method : controller.account()->methods) {
            if (method.kindName == u"passkey"_s)
                found.append(method);
        }
        return found;
    }

    // Not owned here: it points at what device() returned by reference, and has to stay valid
    // while lockedDevice() asks for another device.
    EncryptionDevice* m_a = nullptr;
    QString m_recoveryKey;
};

TEST_F(EncryptionPasskeyTest, APasskeyAddedHereUnlocksAnotherDevice)
{
    EncryptionDevice& a = *m_a;

    run(a->addPasskey());
    EncryptionDevice& b = lockedDevice();
    // Taken before the unlock, so it tells what `b` offers while it is still locked.
    const bool offered = b->canUnlockWithPasskey();
    run(b->unlockWithPasskey());

    // The PRF result comes with the registration here, so one ceremony is enough and no assertion
    // follows.
    EXPECT_EQ(a.passkeys->count(u"register"_s), 1);
    EXPECT_EQ(a.passkeys->count(u"authenticate"_s), 0);
    const auto& registered = a.passkeys->ceremonies.first();
    EXPECT_EQ(registered.userId, a.identity->userId);
    EXPECT_EQ(registered.userName, u"writer@example.com"_s);
    EXPECT_EQ(registered.relyingParty, u"127.0.0.1"_s);
    EXPECT_EQ(registered.salt.size(), 32);
    const QList<NativeEncryptionAccount::Method> passkeys = passkeysOf(*a);
    ASSERT_EQ(passkeys.size(), 1);
    EXPECT_EQ(passkeys[0].credentialId, E2EEBytes::base64URL("credential-1"));
    // The salt given to the authenticator must be the one stored with the method: the PRF gives
    // the same secret only for the same credential and salt, and `b` needs that secret to open
    // what `a` sealed.
    EXPECT_EQ(passkeys[0].prfSalt, E2EEBytes::base64URL(registered.salt));
    EXPECT_FALSE(a->isWorking());

    EXPECT_TRUE(offered);
    EXPECT_EQ(b->status(), Controller::Status::of(Kind::unlocked));
    EXPECT_EQ(b->accountKey()->id(), a->accountKey()->id());
    EXPECT_EQ(b.eventsNamed(u"encryption_unlock_completed"_s),
              QStringList{u"encryption_unlock_completed unlock_method=passkey"_s});
    const auto& asserted = b.passkeys->ceremonies.first();
    // `b` never saw the registration. It rebuilds the raw credential id and its salt from the
    // base64url texts in the account, and the authenticator gets them as a pair.
    EXPECT_EQ(asserted.credentials, (QHash<QByteArray, QByteArray>{{"credential-1", registered.salt}}));
    // The passkey path names its credential in the query; the upload carried no label.
    bool queried = false;
    for (const auto& request : m_service.requestLog()) {
        if (request.method == "GET" && request.path.endsWith("/wrapped"))
            queried = queried || request.query == "credentialId=" + E2EEBytes::base64URL("credential-1").toUtf8();
    }
    EXPECT_TRUE(queried);
}

TEST_F(EncryptionPasskeyTest, WithoutThePRFAtRegistrationASecondAssertionGivesIt)
{
    EncryptionDevice& a = *m_a;
    // The fake now withholds the PRF at registration and gives it on an assertion, so addPasskey()
    // needs two ceremonies for one passkey.
    a.passkeys->prf = FakePasskeys::Prf::onlyOnAssertion;

    run(a->addPasskey());
    EncryptionDevice& b = lockedDevice();
    run(b->unlockWithPasskey());

    ASSERT_EQ(a.passkeys->ceremonies.size(), 2);
    EXPECT_EQ(a.passkeys->ceremonies[1].kind, u"authenticate"_s);
    // The assertion is limited to the credential just registered and repeats its salt, so the
    // secret it yields belongs to the passkey being added and not to another one on the same
    // authenticator.
    EXPECT_EQ(a.passkeys->ceremonies[1].credentials,
              (QHash<QByteArray, QByteArray>{{"credential-1", a.passkeys->ceremonies[0].salt}}));
    EXPECT_EQ(passkeysOf(*a).size(), 1);
    EXPECT_EQ(b->status(), Controller::Status::of(Kind::unlocked));
}

TEST_F(EncryptionPasskeyTest, ACancelledDialogShowsNothing)
{
    EncryptionDevice& a = *m_a;
    // This add has to succeed before the failures are set: `b` needs a passkey in the account to
    // get as far as the dialog, and `a` needs one to show that the cancelled add changes nothing.
    run(a->addPasskey());
    EncryptionDevice& b = lockedDevice();
    a.passkeys->failure = NativePasskeyError::Case::canceled;
    b.passkeys->failure = NativePasskeyError::Case::canceled;

    run(a->addPasskey());
    run(b->unlockWithPasskey());

    EXPECT_EQ(a->errorMessage(), std::nullopt);
    EXPECT_FALSE(a->isWorking());
    EXPECT_EQ(passkeysOf(*a).size(), 1);
    EXPECT_EQ(b->errorMessage(), std::nullopt);
    EXPECT_FALSE(b->isWorking());
    EXPECT_EQ(b->status(), Controller::Status::of(Kind::locked));
    // Nothing is shown to the writer, yet the events still count a failed unlock, with `canceled`
    // as the reason.
    EXPECT_EQ(b.eventsNamed(u"encryption_unlock_failed"_s),
              QStringList{u"encryption_unlock_failed failure=canceled unlock_method=passkey"_s});
}

TEST_F(EncryptionPasskeyTest, APasskeyWithoutThePRFCannotUnlock)
{
    const QString text = u"This passkey can't unlock scripts. Try another passkey or your recovery key."_s;
    EncryptionDevice& a = *m_a;
    a.passkeys->prf = FakePasskeys::Prf::never;

    run(a->addPasskey());
    // Copied before the second add, whose own outcome would otherwise be what the check below
    // sees.
    const std::optional<QString> addMessage = a->errorMessage();
    // The account needs one usable passkey, or `b` would fail for want of a method and not for the
    // missing PRF.
    a.passkeys->prf = FakePasskeys::Prf::always;
    run(a->addPasskey());
    EncryptionDevice& b = lockedDevice();
    b.passkeys->answerWithoutPrf = true;
    // Cleared after the refresh in lockedDevice(), so the empty log below speaks for the unlock
    // alone.
    m_service.clearLog();
    run(b->unlockWithPasskey());

    EXPECT_EQ(addMessage, text);
    // Two adds but one passkey: the one without the PRF did not become a method of the account.
    EXPECT_EQ(passkeysOf(*a).size(), 1);
    EXPECT_EQ(b->errorMessage(), text);
    EXPECT_EQ(b->status(), Controller::Status::of(Kind::locked));
    EXPECT_TRUE(m_service.requestLog().isEmpty());
}

TEST_F(EncryptionPasskeyTest, AnAssertionOfAnotherCredentialCannotUnlockAndFetchesNothing)
{
    EncryptionDevice& a = *m_a;
    run(a->addPasskey());
    EncryptionDevice& b = lockedDevice();
    // The authenticator answers with a credential that was not asked for. The mismatch has to end
    // the unlock before a wrap is requested.
    b.passkeys->answerAs = QByteArray("somebody-else");
    m_service.clearLog();

    run(b->unlockWithPasskey());

    EXPECT_EQ(b->errorMessage(), u"This passkey can't unlock scripts. Try another passkey or your recovery key."_s);
    EXPECT_EQ(b->status(), Controller::Status::of(Kind::locked));
    EXPECT_TRUE(m_service.requestLog().isEmpty());
    EXPECT_EQ(b.eventsNamed(u"encryption_unlock_failed"_s).size(), 1);
}

TEST_F(EncryptionPasskeyTest, PasskeysUnavailableHereAreNeitherOfferedNorUsable)
{
    EncryptionDevice& a = *m_a;
    // Two separate settings: `available` stands behind the offer, and `failure` is what a ceremony
    // gives if one is started all the same.
    a.passkeys->available = false;
    a.passkeys->failure = NativePasskeyError::Case::unavailable;

    const bool offered = a->canUsePasskeys();
    run(a->addPasskey());

    EXPECT_FALSE(offered);
    EXPECT_EQ(a->errorMessage(), u"Passkeys aren't available in this version of Quirewell on this computer."_s);
    EXPECT_EQ(passkeysOf(*a).size(), 0);
}

TEST_F(EncryptionPasskeyTest, DiagnosticsNameEachKindOfMethodOnce)
{
    EncryptionDevice& a = *m_a;
    run(a->addPasskey());
    run(a->addPasskey());

    // Three methods of two kinds: the two passkeys come down to one entry in the diagnostics,
    // while passkeyMethods() still lists both.
    EXPECT_EQ(a->recoveryMethodsForDiagnostics(), (QStringList{u"recovery_key"_s, u"passkey"_s}));
    EXPECT_EQ(a->passkeyMethods().size(), 2);
    EXPECT_TRUE(a->hasRecoveryKey());
}

TEST_F(EncryptionPasskeyTest, PlatformPasskeysAreNeverOffered)
{
    EncryptionDevice& a = *m_a;
    run(a->addPasskey());
    // Built directly and not through device(), which would hand it the fake.
    Controller::Services services;
    services.relyingParty = u"127.0.0.1"_s; // no authenticator given: the platform's
    const Controller platform(std::move(services));

    EXPECT_FALSE(platform.canUsePasskeys());
    EXPECT_FALSE(platform.canUnlockWithPasskey());
}

TEST_F(EncryptionPasskeyTest, MethodsAreRemovedOnlyWhileAnotherRemains)
{
    EncryptionDevice& a = *m_a;
    // A copy, because the list it comes from changes when the method is removed.
    const NativeEncryptionAccount::Method recovery = a->account()->methods.first();
    EXPECT_FALSE(a->canRemove(recovery));
    m_service.clearLog();
    run(a->remove(recovery)); // the last method never goes
    // remove() applies the rule itself, so a caller that did not ask canRemove() first still sends
    // nothing.
    EXPECT_TRUE(m_service.requestLog().isEmpty());

    run(a->addPasskey());
    EXPECT_TRUE(a->canRemove(recovery));
    // Taken after the add, so the comparison below covers the removal alone.
    const int writes = m_keyring->writes;
    run(a->remove(recovery));

    EXPECT_EQ(a->account()->methods.size(), 1);
    EXPECT_EQ(a->account()->methods.first().kindName, u"passkey"_s);
    EXPECT_FALSE(a->canRemove(a->account()->methods.first()));
    EXPECT_EQ(m_keyring->writes, writes); // only removing "icloud" rewrites the copy
    EXPECT_FALSE(a->isWorking());

    // Without a recovery-key method, a typed recovery key has nothing to open.
    EncryptionDevice& b = lockedDevice();
    EXPECT_FALSE(b->canRemove(a->account()->methods.first()));
    // The key is well formed and once opened this account. It fails as `unsupported` and not as
    // `wrong_key`, because the list has no recovery-key method left to try it on.
    run(b->unlock(m_recoveryKey));
    EXPECT_EQ(b->errorMessage(), u"This account doesn't have a recovery key. Use another way to unlock."_s);
    EXPECT_EQ(b.eventsNamed(u"encryption_unlock_failed"_s),
              QStringList{u"encryption_unlock_failed failure=unsupported unlock_method=recovery_key"_s});
}

TEST_F(EncryptionPasskeyTest, AFailedRemovalShowsTheServiceMessage)
{
    EncryptionDevice& a = *m_a;
    // The second method is needed for the fault to be reached: with one method, remove() would
    // stop before sending a request.
    run(a->addPasskey());
    m_service.addFault({.method = "DELETE",
                        .path = "/api/encryption/methods/*",
                        .status = 500,
                        .body = R"({"error":"Could not remove."})"});

    run(a->remove(a->account()->methods.first()));

    EXPECT_EQ(a->errorMessage(), u"Could not remove."_s);
    // The refusal leaves the list as it was, with the recovery key and the passkey.
    EXPECT_EQ(a->account()->methods.size(), 2);
    EXPECT_FALSE(a->isWorking());
}

} // namespace
