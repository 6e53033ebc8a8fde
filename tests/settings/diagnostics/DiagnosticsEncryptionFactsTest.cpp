// What the diagnostics report takes from the encryption controller.
#include "crypto_screens/ScreensControllerTesting.h"
#include "settings/diagnostics/NativeDiagnostics.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Kind = NativeEncryptionController::Status::Kind;
using State = NativeDiagnostics::EncryptionFacts::State;

TEST(DiagnosticsEncryptionFactsTest, StateUnlockedAndMethodsFollowTheController)
{
    struct Case {
        const char* name;
        Kind status;
        // When absent, setAccount is not called and the controller keeps the account state it was
        // made with.
        std::optional<NativeEncryptionAccount::State> account;
        std::optional<State> state;
        // Absent means that locked or unlocked is not a question that applies, which is different
        // from false. In the rows below, just the locked and unlocked statuses give an answer.
        std::optional<bool> unlocked;
    };
    // With no account record the status decides alone: checking leaves the state unknown, while
    // notOffered is already a firm none. With a record, the state follows the record, and
    // needsSetup still gives no unlocked answer.
    const Case cases[] = {
        {"checking, no record", Kind::checking, std::nullopt, std::nullopt, std::nullopt},
        {"not offered, no record", Kind::notOffered, std::nullopt, State::none, std::nullopt},
        {"locked, encrypted", Kind::locked, NativeEncryptionAccount::State::encrypted, State::encrypted, false},
        {"unlocked, migrating", Kind::unlocked, NativeEncryptionAccount::State::migrating, State::migrating, true},
        {"needs setup, none", Kind::needsSetup, NativeEncryptionAccount::State::none, State::none, std::nullopt},
    };
    for (const Case& c : cases) {
        // A new controller for each row keeps the status and account of one row out of the next.
        auto controller = makeScreensController();
        NativeEncryptionControllerTesting testing(*controller);
        testing.setStatus(c.status);
        // Three methods go in, two of them passkeys, and two kinds are expected out: the facts
        // name kinds of method, not how many of each the account has.
        if (c.account)
            testing.setAccount(makeAccount(*c.account,
                                           {makeMethod(u"1"_s, u"passkey"_s), makeMethod(u"2"_s, u"passkey"_s),
                                            makeMethod(u"3"_s, u"recovery-key"_s)}));
        const NativeDiagnostics::EncryptionFacts facts = NativeDiagnostics::encryptionFacts(*controller);
        EXPECT_EQ(facts.state, c.state) << c.name;
        EXPECT_EQ(facts.unlocked, c.unlocked) << c.name;
        if (c.account)
            EXPECT_EQ(facts.methods,
                      (QList<NativeAnalyticsRecoveryMethod>{NativeAnalyticsRecoveryMethod::passkey,
                                                            NativeAnalyticsRecoveryMethod::recoveryKey}))
                << c.name;
        else
            EXPECT_TRUE(facts.methods.isEmpty()) << c.name;
    }
}
