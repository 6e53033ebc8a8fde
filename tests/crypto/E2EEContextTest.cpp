// The binding text of a context and the rules every context meets.
#include "E2EETestPrinters.h"

#include "crypto/E2EEContext.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

using Kind = E2EEEnvelopeKind;

// The braces in the tables fill the context in the order kind, user id, object id, revision, run
// id, sender. The last three are optional, and an empty pair of braces leaves one unset.
struct BindingCase {
    E2EEContext context;
    QString expected; // the binding, or the context failure's message
};

// The binding joins its parts with colons after a fixed prefix. It is part of what an envelope
// authenticates, so any change to this text would stop existing envelopes from opening.
TEST(E2EEContextTest, BindsEachFieldInItsPlace)
{
    // An unset revision leaves its part out, while revision 0 is written as "0", so the two give
    // different bindings. A member key box ends with its revision and then its sender, as in
    // "s:0:u2". The last case has a revision too large for 32 bits and a user id outside ASCII,
    // which is bound unescaped.
    const std::vector<BindingCase> cases{
        {{Kind::content, u"u1"_s, u"doc"_s, 7, {}, {}}, u"quirewell:v1:content:u1:doc:7"_s},
        {{Kind::meta, u"u1"_s, u"doc"_s, 0, {}, {}}, u"quirewell:v1:meta:u1:doc:0"_s},
        {{Kind::dek, u"u1"_s, u"doc"_s, {}, {}, {}}, u"quirewell:v1:dek:u1:doc"_s},
        {{Kind::folderName, u"u1"_s, u"f"_s, {}, {}, {}}, u"quirewell:v1:folder-name:u1:f"_s},
        {{Kind::accountKey, u"u1"_s, u"recovery"_s, {}, {}, {}}, u"quirewell:v1:account-key:u1:recovery"_s},
        {{Kind::sharedChange, u"u1"_s, u"s"_s, 12, {}, {}}, u"quirewell:v1:shared-change:u1:s:12"_s},
        {{Kind::analysisFindings, u"u1"_s, u"doc"_s, {}, u"run-3"_s, {}},
         u"quirewell:v1:analysis-findings:u1:doc:run-3"_s},
        // The sender is not consulted for Analysis notes.
        {{Kind::analysisFindings, u"u1"_s, u"doc"_s, {}, u"r"_s, u"u2"_s},
         u"quirewell:v1:analysis-findings:u1:doc:r"_s},
        {{Kind::memberKey, u"u1"_s, u"s"_s, 0, {}, u"u2"_s}, u"quirewell:v1:member-key:u1:s:0:u2"_s},
        {{Kind::content, u"écrivain"_s, u"doc"_s, 1234567890123, {}, {}},
         u"quirewell:v1:content:écrivain:doc:1234567890123"_s},
    };

    for (const auto& c : cases) {
        const auto binding = c.context.binding();

        // The assertion keeps the next line from reading a binding that does not exist.
        ASSERT_TRUE(binding) << c.expected.toStdString();
        EXPECT_EQ(*binding, c.expected);
    }
}

// Colons are refused inside the parts because they separate them: user "u:1" with object "doc"
// would otherwise read the same as user "u" with object "1:doc".
TEST(E2EEContextTest, RefusesContextsThatBreakARule)
{
    const QString userMessage = u"An envelope's userId must be non-empty and contain no \":\"."_s;
    const QString objectMessage = u"An envelope's objectId must be non-empty and contain no \":\"."_s;
    const QString revisionMessage = u"An envelope's revision must be a whole number, zero or more."_s;
    // One message covers every way an Analysis context can fail its own rule: a revision that is
    // set, or a run id that is missing, empty or holds a colon.
    const QString analysisMessage = u"Analysis notes bind a run id, which must be non-empty and contain no \":\"."_s;
    const QString runMessage = u"Only Analysis notes bind a run id."_s;
    // A missing revision gives this message too, since the revision is the generation that a
    // member key box binds.
    const QString memberMessage =
        u"A member key box binds its generation and a senderUserId, which must be non-empty and contain no \":\"."_s;
    const QString wellFormedMessage = u"A member key box's userIds must be well-formed text with no U+0000."_s;
    const QString senderMessage = u"Only member key boxes bind a sender."_s;
    const QString nul = QString(QChar(u'\0'));
    // A high surrogate with no low one after it is not a valid character and has no faithful UTF-8
    // form.
    const QString loneSurrogate = QString(QChar(0xD800));

    // Where several rules are broken, the order of the checks shows: ":" as user and object with
    // revision -1 reports the user id. A run id on a member key box is reported as such even
    // though its sender is valid. In the pairing case the sender is set but empty, and it still
    // counts as present, so leaving a field unset is not the same as setting it to empty text.
    const std::vector<BindingCase> cases{
        {{Kind::content, u""_s, u"doc"_s, 1, {}, {}}, userMessage},
        {{Kind::content, u"u:1"_s, u"doc"_s, 1, {}, {}}, userMessage},
        {{Kind::content, u":"_s, u":"_s, -1, {}, {}}, userMessage}, // the first rule broken decides
        {{Kind::content, u"u1"_s, u""_s, 1, {}, {}}, objectMessage},
        {{Kind::content, u"u1"_s, u"a:b"_s, 1, {}, {}}, objectMessage},
        {{Kind::content, u"u1"_s, u"doc"_s, -1, {}, {}}, revisionMessage},
        {{Kind::analysisFindings, u"u1"_s, u"doc"_s, 3, u"run"_s, {}}, analysisMessage},
        {{Kind::analysisFindings, u"u1"_s, u"doc"_s, {}, {}, {}}, analysisMessage},
        {{Kind::analysisFindings, u"u1"_s, u"doc"_s, {}, u""_s, {}}, analysisMessage},
        {{Kind::analysisFindings, u"u1"_s, u"doc"_s, {}, u"r:1"_s, {}}, analysisMessage},
        {{Kind::content, u"u1"_s, u"doc"_s, 1, u"run"_s, {}}, runMessage},
        {{Kind::memberKey, u"u1"_s, u"s"_s, 1, u"run"_s, u"u2"_s}, runMessage},
        {{Kind::memberKey, u"u1"_s, u"s"_s, {}, {}, u"u2"_s}, memberMessage},
        {{Kind::memberKey, u"u1"_s, u"s"_s, 1, {}, {}}, memberMessage},
        {{Kind::memberKey, u"u1"_s, u"s"_s, 1, {}, u""_s}, memberMessage},
        {{Kind::memberKey, u"u1"_s, u"s"_s, 1, {}, u"u:2"_s}, memberMessage},
        {{Kind::memberKey, u"u" % nul, u"s"_s, 1, {}, u"u2"_s}, wellFormedMessage},
        {{Kind::memberKey, u"u1"_s, u"s"_s, 1, {}, u"u2" % nul}, wellFormedMessage},
        {{Kind::memberKey, u"u1"_s, u"s"_s, 1, {}, loneSurrogate}, wellFormedMessage},
        {{Kind::content, u"u1"_s, u"doc"_s, 1, {}, u"u2"_s}, senderMessage},
        {{Kind::pairing, u"u1"_s, u"p"_s, {}, {}, u""_s}, senderMessage},
    };

    for (const auto& c : cases) {
        const auto binding = c.context.binding();

        ASSERT_FALSE(binding) << c.expected.toStdString();
        // Reason and message are compared together, so a context refused by the wrong rule fails
        // here even though the reason is the same for all of them.
        EXPECT_EQ(binding.error(), (E2EEError{E2EEError::Reason::context, c.expected}));
    }
}

} // namespace
