// The encryption controller's small rules: the values the screens observe and how they compare, the sheet
// identities, the removal rule and the typed-text reading of recovery keys.
#include "service/encryption/NativeEncryptionController.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Controller = NativeEncryptionController;

// The kind decides first: locked equals locked with no text in play, and the message matters only
// between two unavailable statuses.
TEST(NativeEncryptionControllerValues, StatusesCompareTheirTextOnlyWhenUnavailable)
{
    EXPECT_EQ(Controller::Status::unavailable(u"Offline."_s), Controller::Status::unavailable(u"Offline."_s));
    EXPECT_NE(Controller::Status::unavailable(u"Offline."_s), Controller::Status::unavailable(u"Down."_s));
    // Unavailable without a message still differs from inactive, so a status cannot be told by its
    // text alone.
    EXPECT_NE(Controller::Status::unavailable({}), Controller::Status::of(Controller::Status::Kind::inactive));
    EXPECT_EQ(Controller::Status::of(Controller::Status::Kind::locked),
              Controller::Status::of(Controller::Status::Kind::locked));
}

// Reading is exact, with no trimming or case folding: a capital S, a trailing space or an
// all-lower-case newrecoverykey each read as no sheet.
TEST(NativeEncryptionControllerValues, SheetsAreBuiltOnlyFromTheirExactRawValues)
{
    const struct {
        QString raw;
        std::optional<Controller::Sheet> sheet;
    } cases[] = {
        {u"setup"_s, Controller::Sheet::setup},
        {u"unlock"_s, Controller::Sheet::unlock},
        {u"newRecoveryKey"_s, Controller::Sheet::newRecoveryKey},
        {u"Setup"_s, std::nullopt},
        {u"unlock "_s, std::nullopt},
        {u"newrecoverykey"_s, std::nullopt},
        {u""_s, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Controller::sheetFromRawValue(c.raw), c.sheet) << c.raw.toStdString();
        // Only a row that names a sheet can be turned back into text, so an empty optional is
        // never dereferenced. The way back must give the very text that was read.
        if (c.sheet)
            EXPECT_EQ(Controller::rawValue(*c.sheet), c.raw);
    }
}

TEST(NativeEncryptionControllerValues, StagesAndOlderScriptsCompareByCaseAndValues)
{
    using Kind = NativeEncryptionAccount::Method::Kind;
    using Older = Controller::OlderScripts;
    EXPECT_EQ(Controller::SetupStage::showing(u"AAAA"_s), Controller::SetupStage::showing(u"AAAA"_s));
    EXPECT_NE(Controller::SetupStage::showing(u"AAAA"_s), Controller::SetupStage::showing(u"BBBB"_s));
    EXPECT_NE(Controller::SetupStage::done(Kind::recoveryKey), Controller::SetupStage::done(Kind::passkey));
    EXPECT_NE(Controller::SetupStage::choose(), Controller::SetupStage::done(Kind::recoveryKey));

    // Message and script id are the same here, so the retry choice alone must tell the two apart.
    EXPECT_NE(Older::failed(u"No."_s, u"S1"_s, Older::Retry::copy),
              Older::failed(u"No."_s, u"S1"_s, Older::Retry::encrypt));
    EXPECT_NE(Older::failed(u"No."_s, u"S1"_s, Older::Retry::copy),
              Older::failed(u"No."_s, std::nullopt, Older::Retry::copy));
    EXPECT_EQ(Older::running(3, 10), Older::running(3, 10));
    EXPECT_NE(Older::running(3, 10), Older::running(4, 10));
    EXPECT_NE(Older::copied(2, u"A"_s), Older::copied(2, u"B"_s));
    // Both carry the count 2, so the difference rests on the case and not on the number.
    EXPECT_NE(Older::finished(2), Older::copied(2, {}));
    EXPECT_EQ(Older::idle(), Older::idle());
}

TEST(NativeEncryptionControllerValues, NormalizedKeepsLettersAndNumbersAndReadsLookAlikes)
{
    const struct {
        QString typed;
        QString normalized;
    } cases[] = {
        {u""_s, u""_s},
        {u" -–.,!"_s, u""_s},
        {u"oil"_s, u"011"_s},
        {u"O I L"_s, u"011"_s},
        {u"ab-cd"_s, u"ABCD"_s},
        {u"7k3m-x9q2"_s, u"7K3MX9Q2"_s},
        {u"straße"_s, u"STRASSE"_s},
        {u"ωμέγα٣"_s, u"ΩΜΈΓΑ٣"_s},
        {u"カナ"_s, u"カナ"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Controller::normalized(c.typed), c.normalized) << c.typed.toStdString();
}
