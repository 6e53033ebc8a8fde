// The copies a document takes of a card being edited. Typing in the card of a cloud script arms its seal
// as typing in the script does, and the seal hands over the card's text as it stands while the card stays
// open; the freeze before a move or a share writes the card into what is copied.
#include "BoardTestSupport.h"

#include "board/NativeBeatBoardController.h"
#include "cloud/sync/CloudScriptStorage.h"
#include "cloud/sync/NativeCloudScriptBinding.h"
#include "support/ManualClock.h"

#include <functional>

#include <memory>

namespace {

class RecordingCloudSync final : public NativeCloudScriptBinding {
public:
    std::optional<QString> statusLabel() const override { return std::nullopt; }
    void submit(const QuirewellDocumentModel& model, std::function<void(bool)> sealed) override
    {
        submitted.append(model);
        sealed(true);
    }
    QCoro::Task<void> drained() override { co_return; }

    QList<QuirewellDocumentModel> submitted;
};

QString submittedTitle(const QuirewellDocumentModel& model)
{
    for (const JSONValue& value : model.beats) {
        const JSONObject* card = value.as<JSONObject>();
        if (card && card->value(u"id"_s) == JSONValue(u"c"_s)) {
            const JSONValue title = card->value(u"title"_s);
            return title.as<QString>() ? *title.as<QString>() : QString();
        }
    }
    return {};
}

} // namespace

TEST(BoardCardCopies, TypingInACardArmsTheSealWhichTakesTheCardAsItStands)
{
    auto clock = std::make_shared<ManualClock>();
    ScreenplayDocumentServices services;
    services.clock = clock;
    ScreenplayDocument document(services);
    QuirewellDocumentModel model;
    model.beats = {JSONValue(object({{u"id"_s, u"c"_s}, {u"title"_s, u"Old"_s}, {u"note"_s, QString()}}))};
    document.setInitialModel(model);
    auto sync = std::make_shared<RecordingCloudSync>();
    CloudScriptStorage::moveIn(document, sync);
    NativeBeatBoardController board(document);

    board.beginEditing(u"string:c"_s);
    board.setDraftTitle(u"Storm"_s);
    EXPECT_FALSE(document.isEdited()) << "nothing is written while the writer types";
    clock->advance(1.9);
    EXPECT_TRUE(sync->submitted.isEmpty());
    board.setDraftTitle(u"Storm at sea"_s);
    clock->advance(2.0); // quiet for 2 s after the last key

    ASSERT_EQ(sync->submitted.size(), 1);
    EXPECT_EQ(submittedTitle(sync->submitted.constFirst()), u"Storm at sea"_s);
    EXPECT_FALSE(document.isEdited()) << "sealed";
    EXPECT_EQ(board.editingBeatID(), u"string:c"_s) << "the card stays open";

    // The seal the close asks for takes what was typed since.
    board.setDraftTitle(u"Storm at sea, dawn"_s);
    document.scriptStorage().keepNow();
    ASSERT_EQ(sync->submitted.size(), 2);
    EXPECT_EQ(submittedTitle(sync->submitted.constLast()), u"Storm at sea, dawn"_s);
    EXPECT_EQ(clock->pendingCount(), 0) << "no seal left armed";
}

// A move to or from the cloud, a first share and a follow copy the script once it is frozen: the card
// being edited is in the copy.
TEST(BoardCardCopies, TheFreezeBeforeAMoveOrAShareWritesTheCard)
{
    const struct {
        const char* name;
        std::function<void(ScreenplayDocument&)> freeze;
    } cases[] = {
        {"move", [](ScreenplayDocument& d) { d.freezes().setMovingStorage(true); }},
        {"first share", [](ScreenplayDocument& d) { d.freezes().setShareProgress(NativeShareProgress::sharing()); }},
        {"follow", [](ScreenplayDocument& d) { d.freezes().freezeForFollow(true); }},
    };
    for (const auto& c : cases) {
        BoardDocument doc{{object({{u"id"_s, u"c"_s}, {u"title"_s, u"Old"_s}, {u"note"_s, QString()}})}};
        NativeBeatBoardController board(doc.document);
        board.beginEditing(u"string:c"_s);
        board.setDraftTitle(u"Storm"_s);
        c.freeze(doc.document);
        EXPECT_EQ(doc.card(u"c"_s)->value(u"title"_s), JSONValue(u"Storm"_s)) << c.name;
        EXPECT_EQ(board.editingBeatID(), u"string:c"_s) << c.name;
    }
}
