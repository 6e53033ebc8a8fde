// The editor's shared-script attachment: which drivers live across updates, in what order they are
// replaced, what the text view is given, and how renamed ids reach the editor text.

#include "AdaptersTestSupport.h"

#include "document/NativeSharedPolicyReading.h"
#include "editor/NativeScreenplayEditorCoordinator.h"
#include "editor/ScreenplaySharedDrivers.h"
#include "layout/ScreenplayParagraph.h"
#include "shared_adapters/binding/NativeSharedEditorBinding.h"
#include "shared_adapters/storage/SharedScriptStorage.h"

#include <QSignalBlocker>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace {

using Binding = NativeSharedEditorBinding;

// One ordered list that the window and the drivers it makes all write to, so a test can compare
// the order of calls across different objects, such as the old presence stopping before the new
// one is made. It is held by shared_ptr, so a driver can still log while it is being dropped.
struct DriverLog {
    QStringList calls;
};

struct FakePresence final : ScreenplaySharedPresence {
    FakePresence(std::shared_ptr<DriverLog> log, QString name)
        : log(std::move(log))
        , name(std::move(name))
    {}
    void stop() override { log->calls.append(u"stop "_s + name); }
    std::shared_ptr<DriverLog> log;
    QString name;
};

struct FakeColors final : ScreenplayAuthorColors {
    explicit FakeColors(std::shared_ptr<DriverLog> log)
        : log(std::move(log))
    {}
    void changed() override { log->calls.append(u"colours changed"_s); }
    void turn(bool on) override { log->calls.append(on ? u"colours on"_s : u"colours off"_s); }
    void dropWatch() override { log->calls.append(u"colours unwatched"_s); }
    std::shared_ptr<DriverLog> log;
};

// A shared window whose session and attribution model the test swaps.
struct FakeWindow final : DocumentSharedWindow, NativeSharedEditorWindow {
    FakeWindow() { reading.update(NativeSharedAccess::Edit, true, false); }

    const NativeSharedPolicyReading& policy() const override { return reading; }
    QString statusLabel() const override { return {}; }
    void observe(QObject*) override {}
    QCoro::Task<bool> asksBeforeClosing() override { co_return false; }
    QCoro::Task<void> close() override { co_return; }

    // Only the address counts: it tells one session from another, and the ints it points at are
    // never read.
    const void* session() const override { return sessionObject; }
    std::unique_ptr<ScreenplaySharedPresence> makePresence(ScreenplayTextView&) override
    {
        // The name is fixed when the presence is made, so a later "stop A" still names the old
        // session even though sessionObject already points at the other one.
        const QString name = sessionObject == &sessionA ? u"A"_s : u"B"_s;
        log->calls.append(u"presence "_s + name);
        return std::make_unique<FakePresence>(log, name);
    }
    // The address stays the same for the window's whole life, so swapping the session leaves the
    // attribution model unchanged. That is how a test can see presence and colours replaced
    // independently.
    const void* attribution() const override { return &model; }
    std::unique_ptr<ScreenplayAuthorColors> makeAuthorColors(ScreenplayTextView&) override
    {
        log->calls.append(u"colours made"_s);
        return std::make_unique<FakeColors>(log);
    }

    NativeSharedPolicyReading reading;
    std::shared_ptr<DriverLog> log = std::make_shared<DriverLog>();
    int sessionA = 0, sessionB = 0, model = 0;
    const void* sessionObject = &sessionA;
};

class Attachment : public SharedModelFixture {
protected:
    // Puts the window into the document's storage but attaches nothing, so each test decides when
    // to call attachShared and whether a binding is there by then. The fixture keeps its own
    // pointer to the window, to swap the session and read the log later.
    void SetUp() override
    {
        SharedModelFixture::SetUp();
        SharedScriptStorage::moveIn(window.document, shared);
    }
    NativeScreenplayEditorCoordinator& coordinator() { return *window.editor->coordinator(); }
    // Stores a binding over the scripted engine without attaching it: its text view stays null
    // until attachShared runs. The engine has no automatic answer here, so each send waits until
    // the test answers it.
    std::shared_ptr<Binding> bind()
    {
        auto binding =
            std::make_shared<Binding>(engine, nullptr, &window.document, AutomergeHeads{}, window.document.undoStack(),
                                      Binding::defaultPasteLimit, std::nullopt, [](auto) {});
        SharedScriptStorage::of(window.document)->setTextBinding(binding);
        return binding;
    }

    const QList<ScreenplayElement> lines{line(1, u"One"_s), line(2, u"Two"_s), line(3, u"Three"_s)};
    // Must stay declared after lines, since members are initialised in the order of declaration
    // and the window is built from them.
    EditorWindow window{lines};
    std::shared_ptr<FakeWindow> shared = std::make_shared<FakeWindow>();
    std::shared_ptr<ScriptedEditing> engine = std::make_shared<ScriptedEditing>();
};

TEST_F(Attachment, UpdatesKeepTheDriversOfTheSameSessionAndModel)
{
    const auto binding = bind();
    coordinator().attachShared();
    ScreenplaySharedPresence* presence = coordinator().presence();
    ScreenplayAuthorColors* colours = coordinator().authorColors();
    ScreenplayCollisionMarksLayer* layer = coordinator().marksLayer();
    ASSERT_NE(presence, nullptr);
    ASSERT_NE(colours, nullptr);
    ASSERT_NE(layer, nullptr);

    // Each update could make the drivers anew. The pointers must stay the same and the log must
    // still hold a single creation of each; the log also catches a new driver that happened to get
    // the old one's address.
    window.editor->updateView();
    window.editor->updateView();
    EXPECT_EQ(coordinator().presence(), presence);
    EXPECT_EQ(coordinator().authorColors(), colours);
    EXPECT_EQ(coordinator().marksLayer(), layer);
    EXPECT_EQ(shared->log->calls, (QStringList{u"presence A"_s, u"colours made"_s}));
    // The marks layer is a child widget of the text view, so without this attribute it would take
    // the clicks meant for the text.
    EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(layer->parentWidget(), &window.view());
}

TEST_F(Attachment, ANewSessionStopsTheOldPresenceFirstAndNoWindowDropsBoth)
{
    coordinator().attachShared();
    // Only the session changes, so only the presence is replaced: "stop A" must come before
    // "presence B", and the colours are neither remade nor turned off.
    shared->sessionObject = &shared->sessionB;
    coordinator().attachShared();
    EXPECT_EQ(shared->log->calls, (QStringList{u"presence A"_s, u"colours made"_s, u"stop A"_s, u"presence B"_s}));

    shared->log->calls.clear();
    // With no storage there is no shared window, so the next attach must drop both drivers. The
    // colours are turned off before their watch is dropped, and the paste limit goes from the text
    // view as well.
    window.document.setStorage(nullptr);
    coordinator().attachShared();
    EXPECT_EQ(shared->log->calls, (QStringList{u"stop B"_s, u"colours off"_s, u"colours unwatched"_s}));
    EXPECT_EQ(coordinator().presence(), nullptr);
    EXPECT_EQ(coordinator().authorColors(), nullptr);
    EXPECT_EQ(window.view().sharedPasteLimit(), std::nullopt);
}

TEST_F(Attachment, TheAttachedBindingRendersIntoTheEditorsTextView)
{
    const auto binding = bind();
    EXPECT_EQ(binding->textView(), nullptr);
    coordinator().attachShared();
    EXPECT_EQ(binding->textView(), &window.view());
    // The binding's default limit, 4 × 1024 × 1024 units, reaches the text view through the
    // attachment.
    EXPECT_EQ(window.view().sharedPasteLimit(), 4'194'304);

    NativeSharedRemoteChange change;
    change.heads = AutomergeHeads{AutomergeChangeHash::fromHex(QString(64, u'c')).value()};
    for (ScreenplayElement element : lines) {
        if (element.id() == 2)
            element.setText(u"Two, remote"_s);
        change.elements.append(NativeVisibleElement{element, false, {}});
    }
    change.changedIds = {2};
    change.serial = 1;
    // Removes the entries made by attaching, so the comparison below sees only what the remote
    // change causes.
    shared->log->calls.clear();
    engine->send(NativeSharedEngineEvent{NativeSharedEngineEvent::Remote{change}});
    // Blocks count from 0, so block 1 is the line with id 2. Nothing waits between the send and
    // this check: the change must be drawn before send returns.
    EXPECT_EQ(window.view().document()->findBlockByNumber(1).text(), u"Two, remote"_s);
    EXPECT_EQ(window.texts(), (QStringList{u"One"_s, u"Two, remote"_s, u"Three"_s}));
    // Another writer's lines, once applied, tell the author colours.
    EXPECT_EQ(shared->log->calls, (QStringList{u"colours changed"_s}));

    // So do the writer's own typing, once taken in, and its send when it lands.
    shared->log->calls.clear();
    window.caretAt(3, 5);
    window.type(u"!"_s);
    EXPECT_EQ(shared->log->calls, (QStringList{u"colours changed"_s}));
    // The typing has logged its one entry while its send is still unanswered, so the entry after
    // the answer can only come from the landing.
    ASSERT_EQ(engine->waiting(), 1);
    shared->log->calls.clear();
    engine->answer(landed(2));
    EXPECT_EQ(shared->log->calls, (QStringList{u"colours changed"_s}));
}

TEST_F(Attachment, RenamedIdsFollowTheCaretParagraph)
{
    const auto binding = bind();
    coordinator().attachShared();
    window.caretAt(2, 3);
    // Maps the old id to the new one. Paragraph, applied elements and next free id must all
    // follow, while the caret stays where it was.
    coordinator().renameShared({{2, 1'000'000'001}});
    EXPECT_EQ(ScreenplayParagraph::elementId(window.view().textCursor().block()), 1'000'000'001);
    EXPECT_EQ(coordinator().appliedElements()->at(1).id(), 1'000'000'001);
    // One past the highest id now in use, so a line added next can't take the renamed line's id.
    EXPECT_EQ(window.view().nextElementID(), 1'000'000'002);
    // "One" and its paragraph break take 4 positions, and the caret stands 3 units into "Two",
    // which gives 7.
    EXPECT_EQ(window.view().textCursor().position(), 3 + 4);

    // Typing after the rename must send the line under its new id. The single call also shows that
    // the rename itself sent nothing.
    window.type(u"!"_s);
    ASSERT_EQ(engine->calls.size(), 1u);
    const auto& sent = std::get<NativeSharedEdit::Elements>(engine->calls[0]->edit.value);
    EXPECT_EQ(sent.after[1].id(), 1'000'000'001);
    EXPECT_EQ(sent.after[1].text(), u"Two!"_s);
    engine->answer(landed(1));
}

TEST_F(Attachment, RenamesWaitWhileTheTextHoldsChangesNotTakenIn)
{
    bind();
    coordinator().attachShared();
    {
        // Straight into the text with nobody told: not read back yet.
        const QSignalBlocker quiet(window.view().document());
        // A new cursor starts at position 0, so the text goes into the first paragraph, the one
        // the rename below names. The blocker ends with this scope, so signals are on again when
        // the rename arrives.
        QTextCursor cursor(window.view().document());
        cursor.insertText(u"xyz"_s);
    }
    coordinator().renameShared({{1, 77}});
    // The paragraph keeps id 1 because its text is ahead of the elements last read from it. Only
    // the holding back is checked here, not when the rename is applied later.
    EXPECT_EQ(ScreenplayParagraph::elementId(window.view().document()->begin()), 1);
}

} // namespace
