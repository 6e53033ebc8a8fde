/*
 * Covers three things a caller sees: both passkey requests ending in the unavailable error, which
 * associated-domain entries count for a relying party, and the sentence behind each error. The
 * requests are coroutine tasks, so waitForTask turns each into a plain result that holds a value
 * or an error. The domain check and the error texts need no passkeys object and are tested on
 * their own.
 */
#include "platform/NativePlatformPasskeys.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

TEST(NativePlatformPasskeys, AreUnavailableAndFailBeforeAnyDialog)
{
    NativePlatformPasskeys passkeys;

    const auto registered = waitForTask(passkeys.registerPasskey(
        QStringLiteral("quirewell.example"), QStringLiteral("u1"), QStringLiteral("a@b.c"), QByteArray(32, 'x')));
    const auto asserted = waitForTask(
        passkeys.authenticate(QStringLiteral("quirewell.example"), {{QByteArray("id"), QByteArray(32, 's')}}));

    EXPECT_FALSE(passkeys.isAvailable(QStringLiteral("quirewell.example")));
    // Asserted, not just expected, because error() may only be read once the result is known to
    // hold no value.
    ASSERT_FALSE(registered.has_value());
    EXPECT_EQ(registered.error(), NativePasskeyError::Case::unavailable);
    ASSERT_FALSE(asserted.has_value());
    EXPECT_EQ(asserted.error(), NativePasskeyError::Case::unavailable);
}

TEST(NativePlatformPasskeys, OnlyTheExactWebCredentialsEntryCounts)
{
    const QString rp = QStringLiteral("quirewell.example");
    struct Case {
        QStringList domains;
        bool listed;
    };
    // An entry counts only if it equals "webcredentials:" plus the relying party as a whole, case
    // included. A "?mode=developer" suffix or a capital Q is enough to fail. Position doesn't
    // matter: the second row matches on its second entry.
    const Case cases[] = {
        {{QStringLiteral("webcredentials:quirewell.example")}, true},
        {{QStringLiteral("applinks:quirewell.example"), QStringLiteral("webcredentials:quirewell.example")}, true},
        {{QStringLiteral("webcredentials:other.example")}, false},
        {{QStringLiteral("webcredentials:quirewell.example?mode=developer")}, false},
        {{QStringLiteral("webcredentials:Quirewell.example")}, false},
        {{QStringLiteral("quirewell.example")}, false},
        {{}, false},
    };

    for (const Case& c : cases)
        EXPECT_EQ(NativePlatformPasskeys::listsWebCredentials(c.domains, rp), c.listed)
            << c.domains.join(u',').toStdString();
}

TEST(NativePasskeyError, DescribesEachCase)
{
    EXPECT_EQ(NativePasskeyError(NativePasskeyError::Case::unavailable).errorDescription(),
              QStringLiteral("Passkeys aren't available in this version of Quirewell on this computer."));
    EXPECT_EQ(NativePasskeyError(NativePasskeyError::Case::prfUnsupported).errorDescription(),
              QStringLiteral("This passkey can't unlock scripts. Try another passkey or your recovery key."));
    EXPECT_EQ(NativePasskeyError(NativePasskeyError::Case::canceled).errorDescription(),
              QStringLiteral("The passkey request was canceled."));
    EXPECT_EQ(NativePasskeyError(NativePasskeyError::Case::failed).errorDescription(),
              QStringLiteral("The passkey couldn't be used. Try again, or use another way to unlock."));
}
