// Members editing one script at once over a relay that reorders, repeats and drops rows end with one script.
// Each round is seeded and has 5, 2, 4 or 3 members in turn. QW_CONVERGE_ROUNDS sets how many rounds run (2 by
// default: opening an engine costs most of a round), QW_CONVERGE_SEED the first seed (1), QW_CONVERGE_STEPS
// the steps of each round (60).

#include "EngineLogSupport.h"
#include "EngineTestSupport.h"
#include "RebuildLines.h"
#include "SharedChangeRelay.h"

#include "support/FaultySharedStore.h"
#include "support/TaskWait.h"

#include "platform/JsonWriter.h"
#include "shared/model/NativeBeatBoardEdits.h"
#include "shared/model/SharedAutomergeLoading.h"

#include <QRandomGenerator>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <mutex>

namespace {

using Relay = SharedChangeRelay;

// What one member can take back, newest last: text by the engine's undo lines, lines and cards it removed
// by putting them back, lines it added by removing them.
struct UndoStep {
    QList<NativeSharedUndoLine> marks;
    std::optional<std::pair<ScreenplayElement, std::optional<qint64>>> deleted; // the line and the one above it
    std::optional<qint64> added;
    std::optional<JSONObject> deletedCard;
};

// One member's computer: its store outlives its engines, so a restart opens from what was saved. Its editor
// shows `view` as rendered at `viewHeads`, which lags behind rows taken in until the member looks again.
struct Member {
    QString userId;
    std::shared_ptr<FaultySharedStore> store = std::make_shared<FaultySharedStore>();
    EngineParts parts;
    std::shared_ptr<NativeSharedDocumentEngine> engine;
    QList<ScreenplayElement> view;
    AutomergeHeads viewHeads;
    QList<UndoStep> undo;
    bool changedScript = false; // an edit of its own left work to send

    void start(Relay& relay)
    {
        NativeSharedEngineOptions options = parts.options(ScriptId);
        options.userId = userId;
        options.transport = std::make_shared<Relay::Member>(relay, userId);
        options.store = store;
        engine = NativeSharedDocumentEngine::make(options);
        ASSERT_TRUE(waitForTask(engine->open()));
        look();
    }

    QList<NativeVisibleElement> visible() const { return waitForTask(engine->visibleElements()); }

    void look()
    {
        view.clear();
        for (const auto& shown : visible())
            view.append(shown.element);
        viewHeads = waitForTask(engine->heads());
    }

    QList<JSONObject> cards() const
    {
        QList<JSONObject> cards;
        waitForTask(engine->reading([&](AutomergeDocument& doc) {
            if (auto read = NativeBeatBoardEdits::cards(doc))
                cards = *read;
        }));
        return cards;
    }

    // Sends an edit; a refusal is a fault, so it fails the test with the engine's reason.
    std::optional<NativeSharedEditResult> send(NativeSharedEdit edit)
    {
        auto editing = engine->edit(std::move(edit));
        auto outcome = waitForTask(std::move(editing));
        if (!outcome) {
            std::string why;
            if (const auto* refused = std::get_if<NativeSharedEngineError>(&outcome.error()))
                why = "refused " + std::to_string(int(refused->kind));
            else
                why = sharedModelErrorText(std::get<SharedModelError>(outcome.error())).toStdString();
            ADD_FAILURE() << userId.toStdString() << ": " << why;
            return std::nullopt;
        }
        // Only this member's own changes wait to be sent; a round's flushes come later.
        changedScript = changedScript || engine->holdsUnsent();
        return std::move(*outcome);
    }
};

qint64 idAfter(const QList<ScreenplayElement>& lines, qsizetype at)
{
    return lines[at].id();
}

qsizetype indexOf(const QList<ScreenplayElement>& lines, qint64 id)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].id() == id)
            return i;
    return -1;
}

// The model as script text, so a difference shows as a diff.
std::string described(const QuirewellDocumentModel& model)
{
    JsonWriter writer;
    model.write(writer);
    const auto written = writer.finish();
    return written ? written->toStdString() : "(not writable)";
}

class Round {
public:
    Round(const StartingScript& start, quint32 seed, int count)
        : m_random(seed)
        , m_relay(start.snapshotRow())
        , m_members(count)
    {
        for (int n = 0; n < count; ++n) {
            m_members[n].userId = QStringLiteral("user-%1").arg(n + 1);
            m_members[n].start(m_relay);
        }
    }

    void step()
    {
        Member& member = m_members[m_random.bounded(int(m_members.size()))];
        // The editor looks at the script again before most edits; otherwise it edits what it showed before.
        if (m_random.bounded(4) != 0)
            member.look();
        const int roll = m_random.bounded(40);
        switch (roll / 2) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
            return type(member);
        case 5:
            return split(member);
        case 6:
            return join(member);
        case 7:
            return move(member);
        case 8:
            return remove(member);
        case 9:
        case 10:
            return editBoard(member);
        case 11:
            return editFields(member);
        case 12:
        case 13:
            return takeBack(member);
        case 14:
        case 15:
            waitForTask(member.engine->flush());
            return;
        case 16:
        case 17:
            return push(member);
        default:
            if (roll == 39) {
                waitForTask(member.engine->close());
                member.start(m_relay);
            } else {
                waitForTask(member.engine->pull());
            }
        }
    }

    void settle()
    {
        for (int pass = 0; pass < 3; ++pass) {
            for (Member& member : m_members) {
                waitForTask(member.engine->flush());
                waitForTask(member.engine->pull());
            }
        }
    }

    void expectOneScript()
    {
        const qint64 logged = m_relay.rows().size();
        Member& first = m_members[0];
        const AutomergeHeads heads = waitForTask(first.engine->heads());
        const auto lines = first.visible();
        const auto model = waitForTask(first.engine->opened());
        ASSERT_TRUE(model && *model);
        // What the floor means: every member that changed the script did so through the log, however few
        // rows its edits were sent in.
        const auto rows = m_relay.rows();
        EXPECT_TRUE(std::any_of(m_members.cbegin(), m_members.cend(), [](const Member& member) {
            return member.changedScript;
        })) << "no member changed the script";
        for (Member& member : m_members) {
            SCOPED_TRACE(member.userId.toStdString());
            if (member.changedScript)
                EXPECT_TRUE(std::any_of(rows.cbegin(), rows.cend(), [&](const NativeSharedChangeRow& row) {
                    return row.authorId == member.userId;
                })) << "the member's work went through the log";
            EXPECT_EQ(member.engine->lastSeq(), logged);
            EXPECT_FALSE(member.engine->holdsUnsent());
            EXPECT_EQ(waitForTask(member.engine->heads()), heads);
            EXPECT_EQ(member.visible(), lines);
            const auto opened = waitForTask(member.engine->opened());
            ASSERT_TRUE(opened && *opened);
            // The model carries the time it was read at.
            QuirewellDocumentModel read = (*opened)->model;
            read.updatedAt = (*model)->model.updatedAt;
            EXPECT_EQ(described(read), described((*model)->model));
            EXPECT_TRUE(read == (*model)->model);
        }
    }

    void close()
    {
        for (Member& member : m_members)
            waitForTask(member.engine->close());
    }

private:
    qsizetype below(qsizetype n) { return m_random.bounded(int(n)); }
    QChar letter() { return QChar(u'a' + m_random.bounded(26)); }

    // An element edit from the member's view; its undo step keeps the lines' marks.
    void elements(Member& member, const QList<ScreenplayElement>& after, UndoStep undo = {}, bool inUndo = false)
    {
        const auto result =
            member.send({NativeSharedEdit::Elements{member.view, after, member.viewHeads, std::nullopt, inUndo}});
        if (!result)
            return;
        if (undo.added)
            undo.added = result->idChanges.value(*undo.added, *undo.added);
        undo.marks = result->marks;
        if (!inUndo && (!undo.marks.isEmpty() || undo.deleted || undo.added))
            member.undo.append(undo);
        member.look();
    }

    void type(Member& member)
    {
        auto after = member.view;
        if (after.isEmpty())
            return;
        const qsizetype at = below(after.size());
        QString text = after[at].text();
        const qsizetype where = below(text.size() + 1);
        if (m_random.bounded(5) == 0 && !text.isEmpty())
            text.remove(std::min(where, text.size() - 1), 1);
        else
            text.insert(where, letter());
        after[at].setText(text);
        elements(member, after);
    }

    // Return in the middle of a line: its end becomes a new line below it.
    void split(Member& member)
    {
        auto after = member.view;
        if (after.isEmpty())
            return;
        const qsizetype at = below(after.size());
        const QString text = after[at].text();
        const qsizetype where = below(text.size() + 1);
        after[at].setText(text.left(where));
        const qint64 id = m_nextId++;
        after.insert(at + 1, ScreenplayElement(id, QStringLiteral("action"), text.mid(where)));
        elements(member, after, UndoStep{{}, std::nullopt, id, std::nullopt});
    }

    // Delete at the start of a line: it joins the one above.
    void join(Member& member)
    {
        auto after = member.view;
        if (after.size() < 2)
            return;
        const qsizetype at = 1 + below(after.size() - 1);
        after[at - 1].setText(after[at - 1].text() + after[at].text());
        const UndoStep undo{
            {}, std::pair(after[at], std::optional(idAfter(after, at - 1))), std::nullopt, std::nullopt};
        after.removeAt(at);
        elements(member, after, undo);
    }

    void move(Member& member)
    {
        auto after = member.view;
        if (after.size() < 2)
            return;
        after.move(below(after.size()), below(after.size()));
        elements(member, after);
    }

    void remove(Member& member)
    {
        auto after = member.view;
        if (after.size() < 2)
            return;
        const qsizetype at = below(after.size());
        const UndoStep undo{{},
                            std::pair(after[at], at ? std::optional(idAfter(after, at - 1)) : std::nullopt),
                            std::nullopt,
                            std::nullopt};
        after.removeAt(at);
        elements(member, after, undo);
    }

    void board(Member& member, const QList<JSONObject>& before, const QList<JSONObject>& after, bool inUndo)
    {
        JSONArray was, now;
        for (const auto& card : before)
            was.append(card);
        for (const auto& card : after)
            now.append(card);
        member.send({NativeSharedEdit::Board{was, now, waitForTask(member.engine->heads()), inUndo}});
    }

    // Adds a card, retitles one, moves one or deletes one.
    void editBoard(Member& member)
    {
        const QList<JSONObject> before = member.cards();
        QList<JSONObject> after = before;
        const int kind = before.isEmpty() ? 0 : m_random.bounded(4);
        if (kind == 0) {
            const QString id = QUuid::createUuidV5(QUuid(), QString::number(m_nextId++)).toString(QUuid::WithoutBraces);
            after.append(JSONObject{{u"id"_qs, id},
                                    {u"title"_qs, QString(letter())},
                                    {u"note"_qs, QString()},
                                    {u"x"_qs, qint64(m_random.bounded(500))},
                                    {u"y"_qs, qint64(m_random.bounded(500))},
                                    {u"order"_qs, qint64(m_random.bounded(10))}});
        } else {
            const qsizetype at = below(after.size());
            JSONObject& card = after[at];
            if (kind == 1) {
                const JSONValue title = card.value(u"title"_qs);
                card.insert(u"title"_qs, QString((title.is<QString>() ? *title.as<QString>() : QString()) + letter()));
            } else if (kind == 2) {
                card.insert(u"x"_qs, qint64(m_random.bounded(500)));
                card.insert(u"y"_qs, qint64(m_random.bounded(500)));
            } else {
                member.undo.append(UndoStep{{}, std::nullopt, std::nullopt, card});
                after.removeAt(at);
            }
        }
        board(member, before, after, false);
    }

    // Retypes the title or a title-page entry.
    void editFields(Member& member)
    {
        const auto read = waitForTask(member.engine->documentFields());
        ASSERT_TRUE(read && *read);
        NativeDocumentFields after = **read;
        if (m_random.bounded(2) == 0) {
            after.title.insert(below(after.title.size() + 1), letter());
        } else if (const JSONObject* page = after.titlePage.as<JSONObject>()) {
            JSONObject changed = *page;
            const QString key = m_random.bounded(2) == 0 ? u"authors"_qs : u"draftDate"_qs;
            const JSONValue was = changed.value(key);
            changed.insert(key, QString((was.is<QString>() ? *was.as<QString>() : QString()) + letter()));
            after.titlePage = changed;
        }
        member.send({NativeSharedEdit::Fields{**read, after}});
    }

    // Takes back the member's newest step, as the editor's undo does.
    void takeBack(Member& member)
    {
        if (member.undo.isEmpty())
            return;
        const UndoStep undo = member.undo.takeLast();
        if (!undo.marks.isEmpty() && !member.send({NativeSharedEdit::Undo{undo.marks}}))
            return;
        member.look();
        if (undo.deletedCard) {
            const QList<JSONObject> before = member.cards();
            QList<JSONObject> after = before;
            after.append(*undo.deletedCard);
            board(member, before, after, true);
        }
        auto after = member.view;
        if (undo.added && indexOf(after, *undo.added) >= 0)
            after.removeAt(indexOf(after, *undo.added));
        if (undo.deleted && indexOf(after, undo.deleted->first.id()) < 0) {
            const auto& [line, above] = *undo.deleted;
            after.insert(above ? indexOf(after, *above) + 1 : 0, line);
        }
        if (after != member.view)
            elements(member, after, {}, true);
    }

    // Some rows pushed in any order, some twice; the rest wait for a pull.
    void push(Member& member)
    {
        const QList<NativeSharedChangeRow> rows = m_relay.rows();
        for (int pushes = m_random.bounded(4); pushes > 0 && !rows.isEmpty(); --pushes)
            waitForTask(member.engine->receive(rows[below(rows.size())]));
    }

    QRandomGenerator m_random;
    Relay m_relay;
    std::vector<Member> m_members;
    qint64 m_nextId = 3'000'000'001;
};

int setting(const char* name, int otherwise)
{
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : otherwise;
}

// Members type, split, join, move and delete lines, edit cards and the title page and take their own work
// back, while rows reach them pushed out of order, twice, or not at all (pulls find the missing ones), and
// restart now and then. Once everything is sent and pulled, all hold one script.
TEST(EngineConvergence, MembersEditingAtOnceEndWithOneScript)
{
    StartingScript start;
    const int rounds = setting("QW_CONVERGE_ROUNDS", 2);
    const auto first = quint32(setting("QW_CONVERGE_SEED", 1));
    const int steps = setting("QW_CONVERGE_STEPS", 60);
    for (quint32 seed = first; seed < first + quint32(rounds); ++seed) {
        SCOPED_TRACE(seed);
        Round round(start, seed, std::array{5, 2, 4, 3}[(seed - 1) % 4]);
        for (int step = 0; step < steps && !testing::Test::HasFailure(); ++step)
            round.step();
        round.settle();
        round.expectOneScript();
        round.close();
        if (testing::Test::HasFailure())
            break;
    }
}

// Two members, "user-1" and "user-2", started on the relay.
std::vector<Member> twoMembers(Relay& relay)
{
    std::vector<Member> members(2);
    members[0].userId = QStringLiteral("user-1");
    members[1].userId = QStringLiteral("user-2");
    for (Member& member : members)
        member.start(relay);
    return members;
}

// Appends to the member's first line as it sees it, sends the change and looks again.
void typeInto(Member& member, const QString& text)
{
    member.look();
    auto after = member.view;
    ASSERT_FALSE(after.isEmpty());
    after[0].setText(after[0].text() + text);
    ASSERT_TRUE(member.send({NativeSharedEdit::Elements{member.view, after, member.viewHeads, std::nullopt, false}}));
    waitForTask(member.engine->flush());
    member.look();
}

// A member restarts from a record that is a saved document with its later changes appended, and ends with
// the script the other member holds.
TEST(EngineConvergence, AMemberOpeningFromARecordWithChangesAppendedEndsWithTheOthersScript)
{
    // One long line: a few typed changes stay well under a quarter of the saved script.
    auto host = take(AutomergeHost::forThisThread());
    auto doc = take(NativeSharedScriptModel::create(script({line(1'000'000'001, QString(20'000, u'a'))}),
                                                    u"user-root"_qs, u"root@example.com"_qs,
                                                    *AutomergeActorId::fromHex(u"aaaa0000"_qs), fixedTime()));
    Relay relay({1, 0, 1, false, 0, u"user-root"_qs, sealSnapshot(take(doc.save()), u"user-root"_qs)});
    std::vector<Member> members = twoMembers(relay);
    Member& ada = members[0];
    Member& ben = members[1];

    typeInto(ada, QStringLiteral(" One."));
    ada.parts.clock->advance(2);
    waitForTask(ada.engine->settled());
    typeInto(ben, QStringLiteral(" Ben."));
    waitForTask(ada.engine->pull());
    typeInto(ada, QStringLiteral(" Two."));
    waitForTask(ada.engine->close());
    const auto record = ada.store->record(ScriptId);
    ASSERT_TRUE(record.has_value());
    const QByteArray recorded = recordPlaintext(*record, ada.userId) + stepsPlaintext(*ada.store, *record, ada.userId);
    const auto saved = SharedAutomerge::savedParts(recorded);
    ASSERT_TRUE(saved.has_value());
    EXPECT_FALSE(saved->changes.isEmpty());

    ada.start(relay);
    typeInto(ada, QStringLiteral(" Three."));
    typeInto(ben, QStringLiteral(" Again."));
    for (int pass = 0; pass < 2; ++pass) {
        for (Member& member : members) {
            waitForTask(member.engine->flush());
            waitForTask(member.engine->pull());
        }
    }
    const qint64 logged = relay.rows().size();
    EXPECT_EQ(ada.engine->lastSeq(), logged);
    EXPECT_EQ(ben.engine->lastSeq(), logged);
    EXPECT_EQ(waitForTask(ada.engine->heads()), waitForTask(ben.engine->heads()));
    EXPECT_EQ(ada.visible(), ben.visible());
    const QString line = ada.visible().value(0).element.text();
    for (const char* typed : {" One.", " Ben.", " Two.", " Three.", " Again."})
        EXPECT_TRUE(line.contains(QLatin1String(typed))) << typed;
    for (Member& member : members)
        waitForTask(member.engine->close());
}

// Sets the member's line `index` to its text as the member last looked, with `text` appended, and sends it
// at the heads it looked at, however far the script moved since.
void appendAsSeen(Member& member, qsizetype index, const QString& text)
{
    auto after = member.view;
    ASSERT_LT(index, after.size());
    after[index].setText(after[index].text() + text);
    const auto sent =
        member.send({NativeSharedEdit::Elements{member.view, after, member.viewHeads, std::nullopt, false}});
    ASSERT_TRUE(sent);
    // The editor keeps drawing nothing new: what it sent is its lines now, at the heads it drew.
    member.view = after;
}

// A window whose drawing lags the script by many changes from other writers (each taken in on its own),
// while its writer goes on typing: no edit rebuilds the script from its history, whether the writer types
// where nobody else did or in the very line another writer changed meanwhile, and both end with one script
// holding every word once.
TEST(EngineConvergence, EditsAtTheHeadsAWindowDrewLongAgoNeverRebuildTheScriptFromItsHistory)
{
    struct Case {
        const char* name;
        int batchesBetween;
        qsizetype line; // the line the lagging writer types in; the other writer types in line 1
        int rebuilds;   // lines saying the script was rebuilt at the heads drawn
    };
    const Case cases[] = {
        {"another line, six batches between", 6, 0, 0},
        {"the same line, six batches between", 6, 1, 0},
        {"another line, forty batches between", 40, 0, 0},
        {"the same line, forty batches between", 40, 1, 1},
    };
    StartingScript start;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RebuildLines lines;
        Relay relay(start.snapshotRow());
        std::vector<Member> members = twoMembers(relay);
        Member& ada = members[0];
        Member& ben = members[1];
        // A second line, Ben's, which both see.
        ben.look();
        auto twoLines = ben.view;
        twoLines.append(ScreenplayElement(3'000'000'001, QStringLiteral("action"), QStringLiteral("Rain.")));
        ASSERT_TRUE(ben.send({NativeSharedEdit::Elements{ben.view, twoLines, ben.viewHeads, std::nullopt, false}}));
        waitForTask(ben.engine->flush());
        waitForTask(ada.engine->pull());
        ada.look();
        ASSERT_EQ(ada.view.size(), 2);

        QStringList bensWords;
        for (int n = 0; n < c.batchesBetween; ++n) {
            bensWords.append(QStringLiteral(" b%1.").arg(n));
            ben.look();
            auto after = ben.view;
            after[1].setText(after[1].text() + bensWords.last());
            ASSERT_TRUE(ben.send({NativeSharedEdit::Elements{ben.view, after, ben.viewHeads, std::nullopt, false}}));
            waitForTask(ben.engine->flush());
            // Each of Ben's batches reaches Ada on its own, and her window draws none of them.
            waitForTask(ada.engine->receive(relay.rows().last()));
        }
        ASSERT_EQ(relay.rows().size(), c.batchesBetween + 1);

        const QStringList adasWords{u" a1."_qs, u" a2."_qs, u" a3."_qs};
        for (const QString& word : adasWords)
            appendAsSeen(ada, c.line, word);
        EXPECT_EQ(RebuildLines::forked.load(), 0);
        EXPECT_EQ(RebuildLines::rebuilt.load(), c.rebuilds);

        for (int pass = 0; pass < 2; ++pass) {
            for (Member& member : members) {
                waitForTask(member.engine->flush());
                waitForTask(member.engine->pull());
            }
        }
        EXPECT_EQ(waitForTask(ada.engine->heads()), waitForTask(ben.engine->heads()));
        EXPECT_EQ(ada.visible(), ben.visible());
        const QString typedIn = ada.visible().value(c.line).element.text();
        const QString bensLine = ada.visible().value(1).element.text();
        for (const QString& word : adasWords)
            EXPECT_EQ(typedIn.count(word), 1) << word.toStdString();
        for (const QString& word : std::as_const(bensWords))
            EXPECT_EQ(bensLine.count(word), 1) << word.toStdString();
        for (Member& member : members)
            waitForTask(member.engine->close());
    }
}

} // namespace
