// The structure audit: one table per rule family, neighbours and omitted elements.
#include "analysis/NativeAnalysisAudit.h"

#include "model/ScreenplayElement.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace NativeAnalysis;

namespace {

// Ids count up from 1 in list order, so an expected "code@2" points at the second item.
QList<ScreenplayElement> script(std::initializer_list<std::pair<QString, QString>> items)
{
    QList<ScreenplayElement> elements;
    qint64 id = 1;
    for (const auto& [type, text] : items)
        elements.append(ScreenplayElement(id++, type, text));
    return elements;
}

// Shortens each issue to its code and element, such as "dialogue-entry@2". The order is kept, so
// comparisons also check the order in which issues are reported.
QStringList codes(const QList<AuditIssue>& issues)
{
    QStringList out;
    for (const AuditIssue& issue : issues)
        out.append(issue.code + u'@' + QString::number(issue.elementID));
    return out;
}

TEST(NativeAnalysisAuditTest, EmptyListsAndOmittedOnlyGiveNothing)
{
    EXPECT_TRUE(audit({}).isEmpty());
    QList<ScreenplayElement> omitted = script({{u"dialogue"_s, u"Hi"_s}});
    // Kept in the script, a lone line of dialogue would give dialogue-entry@1; omitted, it gives
    // nothing.
    omitted[0].setOmitted(true);
    EXPECT_TRUE(audit(omitted).isEmpty());
}

TEST(NativeAnalysisAuditTest, EmptyElementsWarnExceptGeneral)
{
    // Spaces and a line break count as empty. The second item is empty too, but general elements
    // are exempt, so the issues belong to items 1 and 3.
    const auto issues = audit(
        script({{u"action"_s, u"  \n "_s}, {u"general"_s, u""_s}, {u"character"_s, u""_s}, {u"action"_s, u"x"_s}}));

    ASSERT_EQ(issues.size(), 2);
    EXPECT_EQ(issues[0],
              (AuditIssue{u"empty-element"_s, 1, u"action elements should not be empty."_s, Severity::warning}));
    // The empty cue is followed by action, which would be a block break for a cue with text; here
    // it is reported once, as empty.
    EXPECT_EQ(codes({issues[1]}), QStringList{u"empty-element@3"_s}); // never a block break
}

struct ShapeCase {
    QString type;
    QString text;
    // True when the shape rule for the type must report the text.
    bool flagged;
};

class ShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTest, FlagsOnlyBadShapes)
{
    const ShapeCase& c = GetParam();
    // The cue is the last element so its block rule says nothing.
    const auto issues = audit(script({{c.type, c.text}}));
    // A type other than scene or character takes the transition code, so a table for a further
    // type needs a branch here.
    const QString code = c.type == u"scene"_s ? u"scene-heading-shape"_s
        : c.type == u"character"_s            ? u"character-cue-shape"_s
                                              : u"transition-shape"_s;

    // The left side holds for exactly one issue with the expected code, so a flagged text that
    // also trips a second rule fails.
    EXPECT_EQ(issues.size() == 1 && issues[0].code == code, c.flagged) << c.text.toStdString();
    EXPECT_LE(issues.size(), 1);
}

// Case doesn't matter, so "int. kitchen - day" passes. The prefix needs a space after it and a
// place name: "INT.KITCHEN - DAY" lacks the first and "INT." the second.
INSTANTIATE_TEST_SUITE_P(Headings, ShapeTest,
                         testing::Values(ShapeCase{u"scene"_s, u"int. kitchen - day"_s, false},
                                         ShapeCase{u"scene"_s, u"EST. CITY - DAY"_s, false},
                                         ShapeCase{u"scene"_s, u"I/E. CAR - NIGHT"_s, false},
                                         ShapeCase{u"scene"_s, u"EXT/INT. PORCH"_s, false},
                                         ShapeCase{u"scene"_s, u"INT./EXT. PORCH"_s, false},
                                         ShapeCase{u"scene"_s, u"INT.KITCHEN - DAY"_s, true},
                                         ShapeCase{u"scene"_s, u"INT."_s, true},
                                         ShapeCase{u"scene"_s, u"KITCHEN"_s, true}));

// Capitals may be accented, and digits, hyphens, full stops, a curly apostrophe and a bracketed
// extension are accepted. ß is a lower-case letter, so "STRAßE" is flagged just as "John" is,
// while "!" and ":" are flagged as punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cues, ShapeTest,
    testing::Values(ShapeCase{u"character"_s, u"JOHN"_s, false}, ShapeCase{u"character"_s, u"JOHN (V.O.)"_s, false},
                    ShapeCase{u"character"_s, u"MRS. O’NEIL"_s, false}, ShapeCase{u"character"_s, u"R2-D2"_s, false},
                    ShapeCase{u"character"_s, u"JOSÉ"_s, false}, ShapeCase{u"character"_s, u"John"_s, true},
                    ShapeCase{u"character"_s, u"JOHN!"_s, true}, ShapeCase{u"character"_s, u"JOHN:"_s, true},
                    ShapeCase{u"character"_s, u"STRAßE"_s, true}));

// Unlike headings, transitions must be in capitals. A closing colon isn't enough, as "DISSOLVE:"
// shows beside "SMASH CUT TO:", and "CUT TO BLACK" passes with or without its full stop where
// "FADE TO BLACK." doesn't.
INSTANTIATE_TEST_SUITE_P(Transitions, ShapeTest,
                         testing::Values(ShapeCase{u"transition"_s, u"CUT TO:"_s, false},
                                         ShapeCase{u"transition"_s, u"SMASH CUT TO:"_s, false},
                                         ShapeCase{u"transition"_s, u"FADE IN:"_s, false},
                                         ShapeCase{u"transition"_s, u"FADE OUT."_s, false},
                                         ShapeCase{u"transition"_s, u"FADE OUT"_s, false},
                                         ShapeCase{u"transition"_s, u"CUT TO BLACK."_s, false},
                                         ShapeCase{u"transition"_s, u"HARD CUT TO BLACK"_s, false},
                                         ShapeCase{u"transition"_s, u"cut to:"_s, true},
                                         ShapeCase{u"transition"_s, u"FADE TO BLACK."_s, true},
                                         ShapeCase{u"transition"_s, u"DISSOLVE:"_s, true}));

struct NeighbourCase {
    // Becomes part of the test's name, for which GoogleTest requires unique names of ASCII
    // letters, digits and underscores.
    const char* name;
    QList<ScreenplayElement> elements;
    // Issues in the form `codes` gives them, in the order they are reported.
    QStringList expected;
};

class NeighbourTest : public testing::TestWithParam<NeighbourCase> {};

TEST_P(NeighbourTest, ChecksImmediateNeighbours)
{
    EXPECT_EQ(codes(audit(GetParam().elements)), GetParam().expected);
}

QList<ScreenplayElement> cueOmittedDialogue()
{
    auto elements = script({{u"character"_s, u"ANN"_s}, {u"action"_s, u"She waits."_s}, {u"dialogue"_s, u"Hi."_s}});
    // With the action kept, the cue would be followed by it and give character-block-break@1.
    // Omitted, it is skipped, and the cue's next neighbour is the dialogue.
    elements[1].setOmitted(true);
    return elements;
}

// Entry rules look at the element before, exit and block rules at the one after. In
// two_parentheticals, item 2 follows the cue properly but leads to another parenthetical, so its
// exit is reported; item 3 leads to dialogue but doesn't follow a cue, so its entry is. A
// parenthetical that ends the script is reported, whereas a cue that ends it is not, as the shape
// tests show. In lower_cue_then_action one element breaks two rules and the shape comes first.
INSTANTIATE_TEST_SUITE_P(
    Blocks, NeighbourTest,
    testing::Values(NeighbourCase{"cue_then_action",
                                  script({{u"character"_s, u"ANN"_s}, {u"action"_s, u"She goes."_s}}),
                                  {u"character-block-break@1"_s}},
                    NeighbourCase{"lower_cue_then_action",
                                  script({{u"character"_s, u"ann"_s}, {u"action"_s, u"She goes."_s}}),
                                  {u"character-cue-shape@1"_s, u"character-block-break@1"_s}},
                    NeighbourCase{"omitted_is_no_neighbour", cueOmittedDialogue(), {}},
                    NeighbourCase{"parenthetical_opens",
                                  script({{u"parenthetical"_s, u"(soft)"_s}, {u"dialogue"_s, u"Hi."_s}}),
                                  {u"parenthetical-entry@1"_s}},
                    NeighbourCase{"two_parentheticals",
                                  script({{u"character"_s, u"ANN"_s},
                                          {u"parenthetical"_s, u"(a)"_s},
                                          {u"parenthetical"_s, u"(b)"_s},
                                          {u"dialogue"_s, u"Hi."_s}}),
                                  {u"parenthetical-exit@2"_s, u"parenthetical-entry@3"_s}},
                    NeighbourCase{"parenthetical_ends",
                                  script({{u"character"_s, u"ANN"_s}, {u"parenthetical"_s, u"(a)"_s}}),
                                  {u"parenthetical-exit@2"_s}},
                    NeighbourCase{"dialogue_chain",
                                  script({{u"character"_s, u"ANN"_s},
                                          {u"parenthetical"_s, u"(a)"_s},
                                          {u"dialogue"_s, u"Hi."_s},
                                          {u"dialogue"_s, u"Again."_s}}),
                                  {}},
                    NeighbourCase{"dialogue_first", script({{u"dialogue"_s, u"Hi."_s}}), {u"dialogue-entry@1"_s}},
                    NeighbourCase{"dialogue_after_heading",
                                  script({{u"scene"_s, u"INT. A - DAY"_s}, {u"dialogue"_s, u"Hi."_s}}),
                                  {u"dialogue-entry@2"_s}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NativeAnalysisAuditTest, IssueCarriesSeverityAndMessage)
{
    const auto issues = audit(script({{u"character"_s, u"ANN"_s}, {u"action"_s, u"x"_s}}));

    ASSERT_EQ(issues.size(), 1);
    // A cue without dialogue is an error, while an empty element is a warning.
    EXPECT_EQ(issues[0].severity, Severity::error);
    EXPECT_EQ(issues[0].message, u"Character cues should be followed by dialogue or a parenthetical."_s);
    // The label is looked up by code and is shorter than the message the issue carries.
    EXPECT_EQ(issueLabels().value(u"character-block-break"_s), u"Cue without dialogue"_s);
}

} // namespace
