// An input method composing in the offscreen editor of a shared script: nothing is sent or drawn while the
// writer composes, one send follows the commit, and that send is a plain edit at the newest reading only
// when nobody else changed the lines the writer changed; otherwise the ladder starts at the rendered heads.

#include "AdaptersTestSupport.h"

#include "shared_adapters/binding/NativeSharedEditorBinding.h"
#include "support/SharedStorageSupport.h"
#include "support/TaskWait.h"

#include <QInputMethodEvent>

#include <gtest/gtest.h>

namespace {

using Binding = NativeSharedEditorBinding;

AutomergeHeads headsOf(char digit)
{
    return AutomergeHeads{AutomergeChangeHash::fromHex(QString(64, QChar::fromLatin1(digit))).value()};
}

NativeSharedEngineEvent remoteEvent(const QList<ScreenplayElement>& lines, qint64 serial, char heads,
                                    QSet<qint64> changed)
{
    NativeSharedRemoteChange change;
    change.heads = headsOf(heads);
    for (const ScreenplayElement& line : lines)
        change.elements.append(NativeVisibleElement{line, false, {}});
    change.changedIds = std::move(changed);
    change.serial = serial;
    return NativeSharedEngineEvent{NativeSharedEngineEvent::Remote{change}};
}

const QList<ScreenplayElement> Lines{line(1, u"One"_s), line(2, u"Two"_s), line(3, u"Three"_s)};

QList<ScreenplayElement> with(qsizetype index, qint64 id, const QString& text)
{
    QList<ScreenplayElement> lines = Lines;
    lines[index] = line(id, text);
    return lines;
}

struct CompositionCase {
    const char* name;
    bool keystrokeLandsMeanwhile; // a keystroke before the composition lands with serial 5, in no reading yet
    std::optional<QList<ScreenplayElement>> remote; // another writer's lines, arriving while the writer composes
    QSet<qint64> remoteChanged;
    bool cancelled; // the composition ends with nothing committed
    // The one send after the commit: none, or its heads and first and third lines.
    bool sends;
    char at;
    QString before0, after0, before2;
};

class BindingComposition : public SharedModelFixture, public ::testing::WithParamInterface<CompositionCase> {
protected:
    void SetUp() override
    {
        SharedModelFixture::SetUp();
        binding =
            std::make_shared<Binding>(engine, nullptr, &window.document, headsOf('1'), window.document.undoStack(),
                                      Binding::defaultPasteLimit, std::nullopt, [](auto) {});
        shareEditable(window.document, binding);
        window.editor->updateView(); // attaches the binding
        window.caretAt(1, 3);
    }
    void TearDown() override
    {
        engine->autoAnswer = [](const NativeSharedEdit&) { return landed(99); };
        while (engine->waiting() > 0)
            engine->answer(landed(99));
        waitForTask(binding->dispose());
    }
    void input(const QString& preedit, const QString& commit = {})
    {
        QInputMethodEvent event(preedit, {});
        if (!commit.isEmpty())
            event.setCommitString(commit);
        QCoreApplication::sendEvent(&window.view(), &event);
        QCoreApplication::processEvents();
    }

    EditorWindow window{Lines};
    std::shared_ptr<ScriptedEditing> engine = std::make_shared<ScriptedEditing>();
    std::shared_ptr<Binding> binding;
};

TEST_P(BindingComposition, NothingGoesWhileComposingAndOneSendFollowsTheCommit)
{
    const CompositionCase& c = GetParam();
    if (c.keystrokeLandsMeanwhile)
        window.type(u"!"_s);
    const auto sentBefore = engine->calls.size();

    input(u"k"_s);
    input(u"ka"_s);
    ASSERT_TRUE(window.view().hasMarkedText());
    if (c.keystrokeLandsMeanwhile)
        engine->answer(landed(5));
    if (c.remote)
        engine->send(remoteEvent(*c.remote, 1, '2', c.remoteChanged));
    QCoreApplication::processEvents();
    // Neither sent nor drawn while composing.
    EXPECT_EQ(engine->calls.size(), sentBefore);
    EXPECT_EQ(window.texts(),
              textsOf(Lines).replaceInStrings(u"One"_s, c.keystrokeLandsMeanwhile ? u"One!"_s : u"One"_s));

    engine->autoAnswer = [](const NativeSharedEdit&) { return landed(9); };
    if (c.cancelled)
        input(QString());
    else
        input(QString(), u"か"_s);
    EXPECT_FALSE(window.view().hasMarkedText());

    if (!c.sends) {
        EXPECT_EQ(engine->calls.size(), sentBefore);
        EXPECT_FALSE(binding->hasUnsent());
        return;
    }
    ASSERT_EQ(engine->calls.size(), sentBefore + 1);
    const auto* sent = std::get_if<NativeSharedEdit::Elements>(&engine->calls.back()->edit.value);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->at, headsOf(c.at));
    EXPECT_FALSE(sent->placement.has_value());
    EXPECT_EQ(sent->before.value(0).text(), c.before0);
    EXPECT_EQ(sent->after.value(0).text(), c.after0);
    EXPECT_EQ(sent->before.value(2).text(), c.before2);
    EXPECT_EQ(sent->after.value(2).text(), c.before2);
}

INSTANTIATE_TEST_SUITE_P(
    Commits, BindingComposition,
    ::testing::Values(
        // Plain: the lines as the newest reading has them, with only the writer's line replaced.
        CompositionCase{"alone", false, std::nullopt, {}, false, true, '1', u"One"_s, u"Oneか"_s, u"Three"_s},
        CompositionCase{"anotherLineChanged",
                        false,
                        with(2, 3, u"Three, remote"_s),
                        {3},
                        false,
                        true,
                        '2',
                        u"One"_s,
                        u"Oneか"_s,
                        u"Three, remote"_s},
        // The ladder: the writer's own lines at the heads last drawn.
        CompositionCase{"theSameLineChanged",
                        false,
                        with(0, 1, u"One, remote"_s),
                        {1},
                        false,
                        true,
                        '1',
                        u"One"_s,
                        u"Oneか"_s,
                        u"Three"_s},
        CompositionCase{"twoLinesShareAnId",
                        false,
                        with(2, 2, u"Three"_s),
                        {3},
                        false,
                        true,
                        '1',
                        u"One"_s,
                        u"Oneか"_s,
                        u"Three"_s},
        CompositionCase{
            "ownLandingNotReadYet", true, std::nullopt, {}, false, true, '1', u"One!"_s, u"One!か"_s, u"Three"_s},
        CompositionCase{"cancelled", false, std::nullopt, {}, true, false, '1', {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BindingComposition, AFlushStillSendsWhileTheWriterComposes)
{
    window.type(u"!"_s); // in flight
    window.type(u"?"_s); // waits for it
    input(u"k"_s);
    engine->answer(landed(1));
    ASSERT_EQ(engine->calls.size(), 1u);
    ASSERT_TRUE(binding->hasUnsent());

    binding->pump(Binding::Trigger::flush);
    ASSERT_EQ(engine->calls.size(), 2u);
    EXPECT_EQ(std::get<NativeSharedEdit::Elements>(engine->calls[1]->edit.value).after[0].text(), u"One!?"_s);
    engine->answer(landed(2));
    EXPECT_TRUE(window.view().hasMarkedText());
    EXPECT_EQ(window.texts().value(0), u"One!?"_s);
}

} // namespace
