// Edits made in place between startPatches and patchesSinceStart, read through the document's kept
// answers, against a twin that makes the same edits with nothing kept, so the package's own diff gives
// its patches.
#include "AutomergeTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

class AutomergeEditInPlaceTest : public AutomergeFixture {
protected:
    const AutomergeObjectId root = AutomergeObjectId::root();

    struct Script {
        AutomergeDocument document;
        AutomergeObjectId list;
    };

    // Lines as shared scripts hold them: maps with an id, a type and a text.
    Script script(const QStringList& texts)
    {
        Script made{newDocument(actorId(QStringLiteral("a1").repeated(16))), {}};
        made.list = *made.document.putObject(root, QStringLiteral("elements"), AutomergeObjectType::List);
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const AutomergeObjectId line = *made.document.insertObject(made.list, i, AutomergeObjectType::Map);
            EXPECT_TRUE(succeeded(made.document.put(line, QStringLiteral("id"), qint64(100 + i))));
            EXPECT_TRUE(succeeded(made.document.put(line, QStringLiteral("type"), QStringLiteral("action"))));
            const AutomergeObjectId text = *made.document.putObject(line, QStringLiteral("text"), AutomergeObjectType::Text);
            EXPECT_TRUE(succeeded(made.document.splice(text, 0, 0, texts[i])));
        }
        EXPECT_TRUE(succeeded(made.document.commit()));
        return made;
    }

    static AutomergeObjectId objectAt(AutomergeDocument& document, const AutomergeObjectId& in, const AutomergeProp& prop)
    {
        auto value = document.get(in, prop);
        if (!value || !*value || !std::holds_alternative<AutomergeObject>(**value))
            throw std::runtime_error("no object there");
        return std::get<AutomergeObject>(**value).id;
    }

    // One write of an edit: a line's type, or a splice into its text.
    struct Op {
        qint64 line = 0;
        std::optional<QString> type;
        qint64 index = 0;
        qint64 remove = 0;
        QString insert;
    };

    static void write(AutomergeDocument& doc, const AutomergeObjectId& list, const Op& op)
    {
        const AutomergeObjectId line = objectAt(doc, list, op.line);
        if (op.type) {
            ASSERT_TRUE(succeeded(doc.put(line, QStringLiteral("type"), *op.type)));
            return;
        }
        ASSERT_TRUE(succeeded(doc.splice(objectAt(doc, line, QStringLiteral("text")), op.index, op.remove, op.insert)));
    }

    // Runs `edit` in place on `live`, reading through what it keeps, and gets the writes it made. A twin
    // by the same actor in the same state makes the same writes knowing no text, so the package's own
    // diff gives its patches. Both must make the same change with the same patches; the next start
    // has no patches on either.
    template <typename Edit>
    void checkedEdit(AutomergeDocument& live, AutomergeDocument& twin, const AutomergeObjectId& list, Edit&& edit,
                     const std::string& what)
    {
        const AutomergeHeads before = *live.heads();
        ASSERT_EQ(before, *twin.heads()) << what;
        QList<QList<AutomergePatch>> patches;
        QList<Op> ops;
        for (auto* doc : {&live, &twin}) {
            ASSERT_TRUE(succeeded(doc->startPatches())) << what;
            doc->holdOpenChange(true);
            if (doc == &live)
                ops = edit(live);
            else
                for (const Op& op : ops)
                    write(twin, list, op);
            doc->holdOpenChange(false);
            ASSERT_TRUE(succeeded(doc->encodeChangesSince(before))) << what;
            auto made = doc->patchesSinceStart();
            ASSERT_TRUE(succeeded(made)) << what;
            patches.append(*made);
            EXPECT_TRUE(doc->patchesSinceStart()->isEmpty()) << what;
        }
        EXPECT_EQ(patches[0], patches[1]) << what;
        EXPECT_EQ(*live.heads(), *twin.heads()) << what;
    }
};

TEST_F(AutomergeEditInPlaceTest, SplicesGiveThePatchesOfTheirChange)
{
    struct Case {
        const char* what;
        QString text;
        qint64 index;
        qint64 remove;
        QString insert;
        bool readFirst; // the text was read, so its place in the document is known
    };
    const QString pair = QStringLiteral(u"😀");
    const std::vector<Case> cases = {
        {"typing at the end", QStringLiteral("Mara waits"), 10, 0, QStringLiteral("."), true},
        {"typing at the start", QStringLiteral("Mara waits"), 0, 0, QStringLiteral("So "), true},
        {"deleting one unit", QStringLiteral("Mara waits"), 4, 1, {}, true},
        {"deleting several", QStringLiteral("Mara waits"), 0, 5, {}, true},
        {"replacing", QStringLiteral("Mara waits"), 5, 5, QStringLiteral("listens"), true},
        {"a whole pair", QStringLiteral("a") + pair + QStringLiteral("b"), 1, 2, QStringLiteral("c"), true},
        {"inserting a pair", QStringLiteral("ab"), 1, 0, pair, true},
        {"cutting into a pair", QStringLiteral("a") + pair + QStringLiteral("b"), 2, 0, QStringLiteral("x"), true},
        {"removing half a pair", QStringLiteral("a") + pair + QStringLiteral("b"), 1, 1, {}, true},
        {"a text never read", QStringLiteral("Mara waits"), 4, 1, QStringLiteral("X"), false},
    };
    for (const Case& c : cases) {
        Script made = script({QStringLiteral("INT. KITCHEN"), c.text, QStringLiteral("MARA")});
        AutomergeDocument& live = made.document;
        const AutomergeObjectId line = objectAt(live, made.list, qint64(1));
        const AutomergeObjectId text = objectAt(live, line, QStringLiteral("text"));
        const QByteArray saved = *live.save();
        live = *AutomergeDocument::load(host, saved);
        AutomergeDocument twin = *AutomergeDocument::load(host, saved, live.actor());
        checkedEdit(
            live, twin, made.list,
            [&](AutomergeDocument& doc) {
                if (c.readFirst) {
                    doc.readAhead(made.list, {{qint64(1), QStringLiteral("text")}}, true);
                    EXPECT_EQ(*doc.text(text), c.text) << c.what;
                }
                const Op op{1, std::nullopt, c.index, c.remove, c.insert};
                write(doc, made.list, op);
                return QList<Op>{op};
            },
            c.what);
    }
}

TEST_F(AutomergeEditInPlaceTest, RandomEditsReadAndPatchAsTheDiffDoes)
{
    for (const unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        const auto below = [&](qint64 n) { return n <= 0 ? 0 : qint64(random() % quint64(n)); };
        QStringList texts;
        for (int i = 0; i < 12; ++i)
            texts.append(QStringLiteral("Line %1: rain on the window ").arg(i) + QStringLiteral(u"😀 é"));
        Script made = script(texts);
        AutomergeDocument& live = made.document;
        AutomergeDocument twin = *AutomergeDocument::load(host, *live.save(), live.actor());
        const QStringList pieces = {QString(), QStringLiteral("a"), QStringLiteral("xy"), QStringLiteral(u"😀"),
                                    QStringLiteral(u"é"), QStringLiteral("abc")};

        for (int round = 0; round < 60; ++round) {
            const std::string what = "seed " + std::to_string(seed) + ", round " + std::to_string(round);
            const qint64 lines = *live.length(made.list);
            checkedEdit(
                live, twin, made.list,
                [&](AutomergeDocument& doc) {
                    QList<Op> ops;
                    const int steps = 1 + int(below(3));
                    for (int step = 0; step < steps; ++step) {
                        Op op;
                        op.line = below(lines);
                        // Read the way the element edits do: ahead, then one by one from what was kept.
                        if (below(2) == 0)
                            doc.readAhead(made.list, {{op.line, QStringLiteral("id")}, {op.line, QStringLiteral("text")}}, true);
                        const AutomergeObjectId line = objectAt(doc, made.list, op.line);
                        const AutomergeObjectId text = objectAt(doc, line, QStringLiteral("text"));
                        const QString current = *doc.text(text);
                        EXPECT_EQ(*doc.length(text), current.size()) << what;
                        if (below(4) == 0) {
                            op.type = QStringLiteral("t%1").arg(below(3));
                        } else {
                            op.index = below(current.size() + 1);
                            op.remove = below(std::min<qint64>(4, current.size() - op.index) + 1);
                            op.insert = pieces[below(pieces.size())];
                        }
                        write(doc, made.list, op);
                        if (op.type)
                            EXPECT_EQ(*doc.get(line, QStringLiteral("type")), std::optional<AutomergeValue>(*op.type)) << what;
                        ops.append(op);
                    }
                    return ops;
                },
                what);
            if (testing::Test::HasFailure())
                return;
            // What the live document remembers reads as a fresh copy of the twin reads.
            AutomergeDocument fresh = *twin.fork();
            for (qint64 i = 0; i < lines; ++i) {
                const AutomergeObjectId line = objectAt(live, made.list, i);
                EXPECT_EQ(*live.get(line, QStringLiteral("type")), *fresh.get(line, QStringLiteral("type"))) << what;
                const AutomergeObjectId text = objectAt(live, line, QStringLiteral("text"));
                EXPECT_EQ(*live.text(text), *fresh.text(text)) << what;
            }
        }
    }
}

} // namespace
