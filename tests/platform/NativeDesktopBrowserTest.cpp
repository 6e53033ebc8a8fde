// The desktop's opener runs as xdg-open does: started at once, its answer taken from how it ends, the page
// handed over as one argument whatever it holds.
#include "platform/NativeDesktopBrowser.h"

#include "support/FakeDesktopOpener.h"

#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

using namespace Qt::StringLiterals;

namespace {

struct OpenerCase {
    const char* name;
    int exitCode; // negative: killed
    bool opened;
};

void PrintTo(const OpenerCase& row, std::ostream* out)
{
    *out << row.name;
}

class NativeDesktopBrowserTest : public ::testing::TestWithParam<OpenerCase> {};

TEST_P(NativeDesktopBrowserTest, TheAnswerIsHowTheOpenerEnded)
{
    FakeDesktopOpener opener(GetParam().exitCode);
    // What a shell would split or run, kept in one argument.
    const QUrl page(u"http://127.0.0.1:8080/device?user_code=AB-CD&next=$(touch x);x y*"_s);
    std::optional<bool> answer;
    bool returned = false;

    const bool started = NativeDesktopBrowser::open(page, [&](bool opened) {
        EXPECT_TRUE(returned) << "the answer comes after the call";
        answer = opened;
    });
    returned = true;

    ASSERT_TRUE(started);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, GetParam().opened);
    EXPECT_EQ(opener.asked(), (QStringList{u"1"_s, page.toString(QUrl::FullyEncoded)}));
}

INSTANTIATE_TEST_SUITE_P(Endings, NativeDesktopBrowserTest,
                         ::testing::Values(OpenerCase{"opened", 0, true}, OpenerCase{"noBrowser", 3, false},
                                           OpenerCase{"actionFailed", 4, false}, OpenerCase{"killed", -1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
