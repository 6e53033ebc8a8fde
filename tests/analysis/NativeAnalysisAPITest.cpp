// The wire bodies: what decodes, what fails, and what encoding leaves out.
#include "analysis/NativeAnalysisAPI.h"

#include "model/ScreenplayElement.h"
#include "platform/JsonWriter.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace NativeAnalysisAPI;

namespace {

// The smallest run that decodes. The table below leaves out or spoils its fields, and SmallAnswers
// wraps it in a response.
constexpr auto run = R"({"status":"succeeded","findings":[],"droppedUnanchored":0})";

TEST(NativeAnalysisAPITest, OverviewWithNullOrAbsentPartsDecodes)
{
    // `allowance` and `latest` are null and `previous` is absent; both forms read as empty.
    const auto overview = Overview::decoded(R"({"allowance":null,"latest":null,"states":{"n1":"done"}})");

    ASSERT_TRUE(overview);
    EXPECT_FALSE(overview->allowance);
    EXPECT_FALSE(overview->latest);
    EXPECT_FALSE(overview->previous);
    EXPECT_EQ(overview->states.value(u"n1"_s), NativeAnalysis::FindingState::done);
}

TEST(NativeAnalysisAPITest, OverviewWithoutStatesOrWithAnUnknownStateFails)
{
    // `states` has no default, unlike the other parts. One state that is unknown or null fails the
    // whole overview, so no entry is dropped silently.
    EXPECT_FALSE(Overview::decoded(R"({})"));
    EXPECT_FALSE(Overview::decoded(R"({"states":{"n1":"closed"}})"));
    EXPECT_FALSE(Overview::decoded(R"({"states":{"n1":null}})"));
}

struct RunCase {
    const char* body;
    bool decodes;
};

class RunDecodeTest : public testing::TestWithParam<RunCase> {};

TEST_P(RunDecodeTest, RequiredFieldsHaveNoDefaults)
{
    // The body must be well-formed JSON, since the reader's result is dereferenced unchecked; a
    // refusal therefore comes from Run::read.
    EXPECT_EQ(Run::read(*JsonReader::read(QByteArray(GetParam().body))).has_value(), GetParam().decodes)
        << GetParam().body;
}

// A count of 1.5 and a text for `needsScript` are refused rather than converted, while a null
// stage is accepted. In the last row the run's own fields are complete, but its finding has no
// title, and that fails the run.
INSTANTIATE_TEST_SUITE_P(
    Table, RunDecodeTest,
    testing::Values(
        RunCase{run, true}, RunCase{R"({"status":"running","droppedUnanchored":0})", false},
        RunCase{R"({"status":"running","findings":[]})", false},
        RunCase{R"({"status":"running","findings":[],"droppedUnanchored":1.5})", false},
        RunCase{R"({"status":"running","findings":[],"droppedUnanchored":0,"stage":null,"runId":"r"})", true},
        RunCase{R"({"status":"running","findings":[],"droppedUnanchored":0,"needsScript":"yes"})", false},
        RunCase{
            R"({"status":"succeeded","findings":[{"concerns":[],"detail":"d","elementIds":[1]}],"droppedUnanchored":0})",
            false}));

TEST(NativeAnalysisAPITest, NullOptionalsDecodeEmptyAndAreLeftOutWhenWritten)
{
    // The lists are out of order on purpose, three optionals are null, and `extra` is a field the
    // finding doesn't know.
    const auto note = ModelFinding::read(*JsonReader::read(QByteArray(
        R"({"concerns":["b","a"],"detail":"d","elementIds":[3,1],"title":"t","importance":null,"confidence":null,"consider":null,"extra":1})")));

    ASSERT_TRUE(note);
    EXPECT_FALSE(note->importance);
    // The key sorts concerns and ids, so the same note listed in another order gets the same key:
    // b, a and 3, 1 give a+b|1,3.
    EXPECT_EQ(note->key(), u"a+b|1,3"_s);
    JsonWriter w(JsonFormat{JsonFormat::Layout::Compact, false, false});
    note->write(w);
    // Writing keeps the lists in their received order, unlike the key, and leaves out the nulls
    // and the unknown field.
    EXPECT_EQ(*w.finish(), QByteArray(R"({"concerns":["b","a"],"detail":"d","elementIds":[3,1],"title":"t"})"));
}

// Takes whatever type has a write(JsonWriter&), so runs and findings share it. The writer must
// finish successfully, as its result is dereferenced.
QByteArray written(const auto& value)
{
    JsonWriter w(JsonFormat{JsonFormat::Layout::Compact, false, false});
    value.write(w);
    return *w.finish();
}

// Every status a run can carry, one the service may add later, and the empty text: each reads as its
// value and is written back as it came.
TEST(NativeAnalysisAPITest, EveryRunStatusReadsAsItsValueAndIsWrittenBackAsItCame)
{
    const std::pair<const char*, RunStatus> cases[] = {
        {"running", RunStatus::Running}, {"succeeded", RunStatus::Succeeded}, {"failed", RunStatus::Failed},
        {"expired", RunStatus::Expired}, {"locked", RunStatus::Locked},       {"unreadable", RunStatus::Unreadable},
        {"paused", RunStatus::Other},    {"Running", RunStatus::Other},       {"", RunStatus::Other},
    };
    for (const auto& [text, status] : cases) {
        // The written bytes are compared with this text below, so its fields must stand in the
        // order the writer uses and without spaces.
        const QByteArray body = R"({"status":")" + QByteArray(text) + R"(","findings":[],"droppedUnanchored":0})";

        const auto read = Run::read(*JsonReader::read(body));

        ASSERT_TRUE(read) << text;
        EXPECT_EQ(read->status.value(), status) << text;
        // The word keeps the received text beside its value. That is how "paused", which reads as
        // Other, can be written back unchanged.
        EXPECT_EQ(read->status.text(), QString::fromLatin1(text)) << text;
        EXPECT_EQ(written(*read), body) << text;
        // Other covers several texts, so a word made from that value alone can't be expected to
        // equal the one read.
        if (status != RunStatus::Other)
            EXPECT_EQ(read->status, RunStatusWord(status)) << text;
    }
}

TEST(NativeAnalysisAPITest, EveryRunStageReadsAsItsValueAndIsWrittenBackAsItCame)
{
    // "Scene" with a capital is not the known "scene": stages, like statuses, are matched by case.
    const std::pair<const char*, RunStage> cases[] = {
        {"global", RunStage::Global}, {"scene", RunStage::Scene}, {"done", RunStage::Done},
        {"review", RunStage::Other},  {"Scene", RunStage::Other},
    };
    for (const auto& [text, stage] : cases) {
        const QByteArray body =
            R"({"status":"running","stage":")" + QByteArray(text) + R"(","findings":[],"droppedUnanchored":0})";

        const auto read = Run::read(*JsonReader::read(body));

        // The stage is optional in a run; dereferencing it below relies on the body above carrying
        // one.
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(read->stage->value(), stage) << text;
        EXPECT_EQ(written(*read), body) << text;
    }
}

// Importance and confidence share their words; each known one, others and absence are written back as
// they came.
TEST(NativeAnalysisAPITest, EveryFindingLevelReadsAsItsValueAndIsWrittenBackAsItCame)
{
    const std::pair<const char*, FindingLevel> cases[] = {
        {"high", FindingLevel::High},      {"medium", FindingLevel::Medium}, {"low", FindingLevel::Low},
        {"critical", FindingLevel::Other}, {"LOW", FindingLevel::Other},
    };
    for (const auto& [text, level] : cases) {
        const QByteArray value = QByteArray(text);
        // The same word goes into both fields, so one pass checks that neither reads it
        // differently.
        const QByteArray body = R"({"concerns":[],"confidence":")" + value
            + R"(","detail":"d","elementIds":[1],"importance":")" + value + R"(","title":"t"})";

        const auto read = ModelFinding::read(*JsonReader::read(body));

        ASSERT_TRUE(read) << text;
        EXPECT_EQ(read->importance->value(), level) << text;
        EXPECT_EQ(read->confidence->value(), level) << text;
        EXPECT_EQ(written(*read), body) << text;
    }
}

TEST(NativeAnalysisAPITest, BodiesCarryElementsAsTheScriptFileWritesThem)
{
    ScreenplayElement element(7, u"action"_s, u"a/b"_s);
    element.setOmitted(true);

    // The slash is escaped as \/ and the omitted mark is written between id and type, so a change
    // in the element's file format shows up here too.
    EXPECT_EQ(startBody(u"doc"_s, {element}).toStdString(),
              QByteArray(R"({"documentId":"doc","elements":[{"id":7,"omitted":true,"type":"action","text":"a\/b"}]})")
                  .toStdString());
    // An empty script still sends its list, as [] rather than no field.
    EXPECT_EQ(scriptBody({}), QByteArray(R"({"elements":[]})"));
    EXPECT_EQ(stateBody(u"doc"_s, u"n"_s, NativeAnalysis::FindingState::working),
              QByteArray(R"({"documentId":"doc","key":"n","state":"working"})"));
}

TEST(NativeAnalysisAPITest, SmallAnswers)
{
    EXPECT_EQ(StartResponse::decoded(R"({"runId":"r1"})")->runId, u"r1"_s);
    // `runId` is required, so `needsScript` alone is no answer to a start.
    EXPECT_FALSE(StartResponse::decoded(R"({"needsScript":true})"));
    EXPECT_TRUE(RunResponse::decoded(QByteArray(QByteArray(R"({"run":)") + run + "}")));
    // A text is no boolean and fails to decode, whereas false decodes and is kept: whether the
    // body can be read and what it says are separate questions.
    EXPECT_FALSE(OKResponse::decoded(R"({"ok":"yes"})"));
    EXPECT_FALSE(OKResponse::decoded(R"({"ok":false})")->ok);
}

} // namespace
