/*
 * Builds the error text, sheet header, option button and choice row without a controller behind
 * them, and reads back what they show and how they react. The first three are placed in the layout
 * of a plain parent widget, because visibility and size are settled only once that parent is
 * shown. The error text runs through a table of cases; the header and option button go through
 * steps whose order matters, a short text before a long one and a disabled parent before an
 * enabled one. Each test also saves a picture under its own name, which is not compared with
 * anything.
 */
#include "crypto_screens/EncryptionScreenControls.h"
#include "crypto_screens/SupportCodeLine.h"
#include "support/TestPaths.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The supportCode goes in and codeShown is what must come out. They differ when a code is given
// but must not appear.
struct ErrorTextCase {
    const char* name;
    std::optional<QString> message;
    std::optional<QString> supportCode;
    bool shown;
    std::optional<QString> codeShown;
};

class ErrorText : public ::testing::TestWithParam<ErrorTextCase> {};

TEST_P(ErrorText, showsTheMessageAndOnlyAWellFormedSupportCode)
{
    const ErrorTextCase& row = GetParam();
    QWidget holder;
    auto* layout = new QVBoxLayout(&holder);
    auto* error = new EncryptionErrorText;
    layout->addWidget(error);
    holder.setFixedWidth(484);

    // Set before the holder is shown. A child that was hidden explicitly stays hidden when its
    // parent appears, so a row without a message must remain invisible.
    error->setError(row.message, row.supportCode);
    holder.show();

    EXPECT_EQ(error->isVisible(), row.shown);
    EXPECT_EQ(error->message(), row.message.value_or(QString()));
    // The code line exists even when there is no code to show, so it can be asked without a null
    // check.
    EXPECT_EQ(error->supportCodeLine()->isVisible(), row.codeShown.has_value());
    EXPECT_EQ(error->supportCodeLine()->code(), row.codeShown);
    // The accessible name puts a space between the characters, so a screen reader spells the code
    // out instead of trying it as a word.
    if (row.codeShown)
        EXPECT_EQ(error->supportCodeLine()->accessibleName(), "Support code 7 K 2 Q F - M 9 X W A");
    holder.grab().save(QwTest::artifactDir() + "/encryption-error-text-" + row.name + ".png");
}

// A valid code without a message shows nothing at all. A lower-case code is dropped, not converted
// to capitals, while its message still appears.
INSTANTIATE_TEST_SUITE_P(
    Rows, ErrorText,
    ::testing::Values(ErrorTextCase{"none", std::nullopt, QStringLiteral("7K2QF-M9XWA"), false, std::nullopt},
                      ErrorTextCase{"message", QStringLiteral("That recovery key has a typo. Check it and try again."),
                                    std::nullopt, true, std::nullopt},
                      ErrorTextCase{"badCode", QStringLiteral("Quirewell Cloud returned HTTP 503."),
                                    QStringLiteral("7k2qf-m9xwa"), true, std::nullopt},
                      ErrorTextCase{"withCode", QStringLiteral("Quirewell Cloud returned HTTP 503."),
                                    QStringLiteral("7K2QF-M9XWA"), true, QStringLiteral("7K2QF-M9XWA")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EncryptionSheetHeader, aLongMessageWrapsWithinItsWidthAndTheHeaderGrows)
{
    const QString shortText = QStringLiteral("Short.");
    // Six copies of 54 characters make 324, far more than one line can hold at this width.
    const QString longText = QString("Your scripts are encrypted so only you can read them. ").repeated(6);
    QWidget screen;
    screen.setFixedWidth(540);
    auto* layout = new QVBoxLayout(&screen);
    layout->setContentsMargins(28, 28, 28, 28);
    auto* header = new EncryptionSheetHeader(QStringLiteral("lock.shield"), QStringLiteral("Keep your scripts private"),
                                             shortText);
    layout->addWidget(header);
    screen.show();
    // Taken before the text changes, as the baseline for the growth check.
    const int shortHeight = header->sizeHint().height();

    header->setTexts(QStringLiteral("Keep your scripts private"), longText);
    QApplication::processEvents();
    // A window does not shrink or grow to fit new content by itself, so it is resized before the
    // heights are read.
    screen.adjustSize();

    // The margins leave 540 - 2 × 28 = 484 pixels, so 440 is a limit of the label's own and not
    // just the room it was given.
    EXPECT_LE(header->messageLabel()->width(), 440);
    EXPECT_GT(header->height(), shortHeight + 40);
    // A label lower than its height for this width would cut off the last lines.
    EXPECT_GE(header->messageLabel()->height(),
              header->messageLabel()->heightForWidth(header->messageLabel()->width()));
    EXPECT_FALSE(header->symbol()->pixmap().isNull());
    screen.grab().save(QwTest::artifactDir() + "/encryption-sheet-header-long.png");
}

TEST(EncryptionOptionButton, anywhereOnTheRowRunsItsActionUnlessItsContainerIsDisabled)
{
    int runs = 0;
    QWidget card;
    card.setFixedWidth(484);
    auto* layout = new QVBoxLayout(&card);
    auto* option = new EncryptionOptionButton(
        QStringLiteral("key"), QStringLiteral("Enter your recovery key"),
        QStringLiteral("The 28 letters and numbers you saved when you set this up."), [&] { ++runs; });
    layout->addWidget(option);
    card.show();
    // Between the detail's end and the chevron: the spacer, no label there.
    const QPoint spacer(option->width() - 40, option->height() / 2);

    // Disabling a parent disables its children too, so the click must not reach the action
    // although the button itself was never disabled.
    card.setEnabled(false);
    QTest::mouseClick(option, Qt::LeftButton, {}, spacer);
    EXPECT_EQ(runs, 0);

    card.setEnabled(true);
    QTest::mouseClick(option, Qt::LeftButton, {}, spacer);
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(4, 4));
    // One click on the spacer and one near the top left corner; the earlier click on the disabled
    // card adds nothing.
    EXPECT_EQ(runs, 2);
    card.grab().save(QwTest::artifactDir() + "/encryption-option-button.png");
}

TEST(EncryptionChoiceRow, showsItsTextsVerbatim)
{
    // Is given texts but no action, unlike the option button above.
    EncryptionChoiceRow row(
        QStringLiteral("key"), QStringLiteral("Recovery key"),
        QStringLiteral("28 letters and numbers you keep somewhere safe, printed or in a password manager."));
    row.setFixedWidth(452);
    row.show();

    EXPECT_EQ(row.titleLabel()->text(), "Recovery key");
    row.grab().save(QwTest::artifactDir() + "/encryption-choice-row.png");
}
