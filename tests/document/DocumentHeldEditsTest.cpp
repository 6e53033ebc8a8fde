// Text held in place by a view (a card being edited): the writers the views offer, which every copy the
// document takes of its model runs first, and what a change of the held text arms.
#include "support/DocumentTestSupport.h"

#include "shared_adapters/storage/SharedScriptStorage.h"

#include <QPointer>

#include <map>

namespace {

using Operation = ScreenplayDocument::SaveOperation;

// The title of the script's first card, none without one.
std::optional<QString> firstCardTitle(const QuirewellDocumentModel& model)
{
    // The emptiness test has to come first, since first() may not be called on an empty list. A
    // first beat that is no object counts as no card, so a comparison with an expected title fails
    // cleanly instead of reading through a null pointer.
    if (model.beats.isEmpty() || !model.beats.first().is<JSONObject>())
        return std::nullopt;
    // QMap::value answers a copy: the text is read from it while it lives.
    const JSONValue title = model.beats.first().as<JSONObject>()->value(u"title"_s);
    // Null when the value holds no string, so a missing title also comes back as none. Otherwise
    // the text is copied into the answer, which then no longer depends on the local value.
    const QString* text = title.as<QString>();
    return text ? std::optional(*text) : std::nullopt;
}

class DocumentHeldEditsTest : public DocumentTest {
protected:
    // Writes a script whose one card has the id "a" and the title "Before", and opens it from that
    // file. The copy test's writer turns the title into "Typed", so the title alone tells whether
    // the writer ran before a copy was taken.
    ScreenplayDocument* boardScript(const QString& name)
    {
        QuirewellDocumentModel model = script({u"INT. HALL - DAY"_s});
        model.beats = {JSONObject{{u"id"_s, u"a"_s}, {u"title"_s, u"Before"_s}, {u"note"_s, QString()}}};
        return open(writeScript(name, model));
    }
};

// The list of writers as its owners stand: each owner one writer, gone with it, and a run that goes over
// the writers as they were when it began.
TEST_F(DocumentHeldEditsTest, WritersRunWhileTheirOwnersLive)
{
    // What a case arranges: the list under test, owners that can be destroyed by name, and a log
    // of the writers that ran. The writers keep a pointer to the board, so they must be gone
    // before it is.
    struct Board {
        ScriptHeldEdits& held;
        std::map<QString, std::unique_ptr<QObject>> owners;
        QStringList runs;

        // Makes the owner at the first request and answers the same object afterwards, which lets
        // a case offer twice for one owner or withdraw by name.
        QObject* owner(const QString& name)
        {
            std::unique_ptr<QObject>& made = owners[name];
            if (!made)
                made = std::make_unique<QObject>();
            return made.get();
        }
        void offer(const QString& name, const QString& says, std::function<void()> then = {})
        {
            // The name and the follow-up are captured by value because the writer outlives this
            // call. The name is logged before the follow-up runs, so a writer that destroys or
            // adds owners has already left its mark.
            held.setWriter(owner(name), [this, says, then] {
                runs.append(says);
                if (then)
                    then();
            });
        }
    };
    // The run is made twice because some effects show only in the second: a late writer is missing
    // from the first list and present in the next. Both lists are compared in order.
    struct Case {
        const char* name;
        std::function<void(Board&)> arrange;
        QStringList firstRun;
        QStringList secondRun;
    };
    const Case cases[] = {
        {"each offered writer runs once a run",
         [](Board& b) {
             b.offer(u"a"_s, u"a"_s);
             b.offer(u"b"_s, u"b"_s);
         },
         {u"a"_s, u"b"_s},
         {u"a"_s, u"b"_s}},
        {"an owner offering again replaces its writer",
         [](Board& b) {
             b.offer(u"a"_s, u"a1"_s);
             // The second offer comes from the same owner, so the log must read "a2" alone, not
             // "a1", "a2".
             b.offer(u"a"_s, u"a2"_s);
         },
         {u"a2"_s},
         {u"a2"_s}},
        {"a withdrawn writer no longer runs",
         [](Board& b) {
             b.offer(u"a"_s, u"a"_s);
             b.offer(u"b"_s, u"b"_s);
             // The owner stays alive here, so it is the withdrawal itself that stops the writer.
             b.held.removeWriter(b.owner(u"a"_s));
         },
         {u"b"_s},
         {u"b"_s}},
        {"an empty writer withdraws the owner's",
         [](Board& b) {
             b.offer(u"a"_s, u"a"_s);
             // The empty braces make an empty function. Its owner still lives, and nothing may be
             // called for it in either run.
             b.held.setWriter(b.owner(u"a"_s), {});
         },
         {},
         {}},
        {"a writer without an owner is not kept",
         [](Board& b) { b.held.setWriter(nullptr, [&b] { b.runs.append(u"x"_s); }); },
         {},
         {}},
        {"an owner gone takes its writer along",
         [](Board& b) {
             b.offer(u"a"_s, u"a"_s);
             b.offer(u"b"_s, u"b"_s);
             // Erasing the entry destroys the QObject without any call to removeWriter, so the
             // list has to notice the loss by itself.
             b.owners.erase(u"a"_s);
         },
         {u"b"_s},
         {u"b"_s}},
        {"an owner an earlier writer destroys is skipped in the same run",
         [](Board& b) {
             b.owner(u"b"_s);
             // The owner of "b" dies after the run has begun and before its turn comes, so a run
             // that trusted its starting list would still call "b". In the second run the erase
             // finds nothing and "a" is logged alone again.
             b.offer(u"a"_s, u"a"_s, [&b] { b.owners.erase(u"b"_s); });
             b.offer(u"b"_s, u"b"_s);
         },
         {u"a"_s},
         {u"a"_s}},
        {"a writer offered during a run waits for the next one",
         [](Board& b) {
             // The first run logs only "a", although "late" joins the list while it is going on;
             // the second logs "a" and then "late". The check for an existing owner keeps the
             // second run from offering it once more.
             b.offer(u"a"_s, u"a"_s, [&b] {
                 if (!b.owners.contains(u"late"_s))
                     b.offer(u"late"_s, u"late"_s);
             });
         },
         {u"a"_s},
         {u"a"_s, u"late"_s}},
    };
    for (const Case& c : cases) {
        ScreenplayDocument* document = untitled(script({u"x"_s}));
        Board board{document->heldEdits(), {}, {}};
        c.arrange(board);

        document->heldEdits().writeAll();
        // The log is copied before it is cleared, so each run is compared by itself.
        const QStringList first = board.runs;
        board.runs.clear();
        document->heldEdits().writeAll();

        EXPECT_EQ(first, c.firstRun) << c.name;
        EXPECT_EQ(board.runs, c.secondRun) << c.name;
        // The document is still there after this turn of the loop, while its writers point at the
        // board. Destroying the owners now takes the writers away before the board goes.
        board.owners.clear();
    }
}

// Every copy of the model the document takes holds the held text: the writers run before it.
TEST_F(DocumentHeldEditsTest, EveryCopyOfTheModelRunsTheWritersFirst)
{
    using Copy = std::function<std::optional<QuirewellDocumentModel>(ScreenplayDocument&)>;
    struct Case {
        const char* name;
        Copy copy; // answers the copy taken, where the test can see it
    };
    const Case cases[] = {
        {"a save",
         [this](ScreenplayDocument& d) -> std::optional<QuirewellDocumentModel> {
             // Nothing has edited the script since it was opened, so a "Typed" title in the file
             // can have come only from the writer. The wait makes sure the save has ended before
             // the file is read back.
             EXPECT_TRUE(await(d.save(d.filePath(), d.fileType(), Operation::Save)));
             return readBack(d.filePath()).value();
         }},
        {"an autosave in place",
         [this](ScreenplayDocument& d) -> std::optional<QuirewellDocumentModel> {
             EXPECT_TRUE(await(d.autosave()));
             return readBack(d.filePath()).value();
         }},
        {"a recovery copy",
         [this](ScreenplayDocument& d) -> std::optional<QuirewellDocumentModel> {
             d.heldEdits().textChanged(); // the recorder is made with the first change
             const std::optional<ScreenplayRecoverySnapshot> snapshot = m_recovery->snapshot();
             EXPECT_TRUE(snapshot);
             // A missing snapshot is reported by the expectation above and then passed on as none,
             // so the remaining cases still run.
             return snapshot ? std::optional(snapshot->model) : std::nullopt;
         }},
        {"a first share",
         [](ScreenplayDocument& d) -> std::optional<QuirewellDocumentModel> {
             // No copy comes back from here, so this case is judged by the writer's run and by the
             // title in the document's own model.
             d.freezes().setShareProgress(NativeShareProgress::sharing());
             return std::nullopt;
         }},
        {"a move between this computer and the cloud",
         [](ScreenplayDocument& d) -> std::optional<QuirewellDocumentModel> {
             d.freezes().setMovingStorage(true);
             return std::nullopt;
         }},
        {"a follow",
         [](ScreenplayDocument& d) -> std::optional<QuirewellDocumentModel> {
             d.freezes().freezeForFollow(true);
             return std::nullopt;
         }},
        {"the close check",
         [this](ScreenplayDocument& d) -> std::optional<QuirewellDocumentModel> {
             // The script is unedited until the writer runs. With Cancel as the answer, a refused
             // close shows that the question was asked, and so that the held text was counted as a
             // change.
             m_prompts->saveAnswer = ScreenplayDocumentPrompts::SaveAnswer::Cancel;
             EXPECT_FALSE(await(d.canClose())) << "the held text is a change to ask about";
             return std::nullopt;
         }},
        {"the close",
         [](ScreenplayDocument& d) -> std::optional<QuirewellDocumentModel> {
             d.close();
             return std::nullopt;
         }},
        {"the end of its use",
         [](ScreenplayDocument& d) -> std::optional<QuirewellDocumentModel> {
             d.endSession();
             return std::nullopt;
         }},
    };
    // Numbers the files, "Held 1.qwg", "Held 2.qwg" and so on, so no case opens a script an
    // earlier one has saved or closed.
    int made = 0;
    for (const Case& c : cases) {
        ScreenplayDocument* document = boardScript(u"Held %1.qwg"_s.arg(++made));
        QObject view;
        int runs = 0;
        document->heldEdits().setWriter(&view, [&] {
            ++runs;
            // The card's id is the string "a", addressed here as "string:a". Writing the same
            // title again changes nothing more, so the writer may run several times for one copy.
            document->cards().updateBeat(u"string:a"_s, JSONObject{{u"title"_s, u"Typed"_s}});
        });

        const std::optional<QuirewellDocumentModel> copy = c.copy(*document);

        // Asks for at least one run, not exactly one, since an operation may take more than one
        // copy.
        EXPECT_GT(runs, 0) << c.name;
        EXPECT_EQ(firstCardTitle(document->model()), u"Typed"_s) << c.name;
        if (copy) {
            EXPECT_EQ(firstCardTitle(*copy), u"Typed"_s) << c.name;
        }
        // The writer refers to locals of this turn of the loop. It is withdrawn before they go, so
        // a later copy of the same document can't call into them.
        document->heldEdits().removeWriter(&view);
    }
}

// A change of the held text arms the recovery copy as a change of the script does, but only while the
// document keeps its own changes and is open.
TEST_F(DocumentHeldEditsTest, ChangedHeldTextArmsTheRecoveryCopyOfAnOpenScriptThatKeepsItsChanges)
{
    struct Case {
        const char* name;
        std::function<void(ScreenplayDocument&)> arrange;
        bool arms;
    };
    const Case cases[] = {
        {"a script on this computer", [](ScreenplayDocument&) {}, true},
        {"a closed script", [](ScreenplayDocument& d) { d.close(); }, false},
        {"a shared script",
         [](ScreenplayDocument& d) {
             auto window = std::make_shared<FakeSharedWindow>();
             window->reading.update(NativeSharedAccess::Edit, true, false);
             // Moves the script into shared storage, after which the document no longer keeps its
             // own changes and the recovery copy must stay unarmed.
             SharedScriptStorage::moveIn(d, window);
         },
         false},
    };
    for (const Case& c : cases) {
        ScreenplayDocument* document = untitled(script({u"x"_s}));
        c.arrange(*document);
        // Arranging a case may itself reach the recovery double, so its log is emptied and only
        // the call below can add "changed".
        m_recovery->calls.clear();

        document->heldEdits().textChanged();

        EXPECT_EQ(m_recovery->calls.contains(u"changed"_s), c.arms) << c.name;
    }
}

} // namespace
