// Edits made in place between startPatches and patchesSinceStart, read through the document's kept
// answers, against a twin that makes the same edits with nothing kept, so the package's own diff gives
// its patches.
#include "AutomergeTestSupport.h"

#include "automerge/AutomergeEngine.h"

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
            const AutomergeObjectId text =
                *made.document.putObject(line, QStringLiteral("text"), AutomergeObjectType::Text);
            EXPECT_TRUE(succeeded(made.document.splice(text, 0, 0, texts[i])));
        }
        EXPECT_TRUE(succeeded(made.document.commit()));
        return made;
    }

    static AutomergeObjectId objectAt(AutomergeDocument& document, const AutomergeObjectId& in,
                                      const AutomergeProp& prop)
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
    template<typename Edit>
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
        const QStringList pieces = {QString(),
                                    QStringLiteral("a"),
                                    QStringLiteral("xy"),
                                    QStringLiteral(u"😀"),
                                    QStringLiteral(u"é"),
                                    QStringLiteral("abc")};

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
                            doc.readAhead(made.list,
                                          {{op.line, QStringLiteral("id")}, {op.line, QStringLiteral("text")}}, true);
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
                            EXPECT_EQ(*doc.get(line, QStringLiteral("type")), std::optional<AutomergeValue>(*op.type))
                                << what;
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

// New lines written in one go (a Return, a paste): their patches are what the package's own diff gives for
// the same writes, and the package is not asked for its diff. A twin by the same actor knows nothing of the
// list's place, so its patches come from the diff.
TEST_F(AutomergeEditInPlaceTest, NewLinesGiveThePatchesOfTheirChangeWithoutThePackagesDiff)
{
    struct Field {
        QString key;
        std::variant<AutomergeScalar, QString> value; // a scalar, or a text's content
    };
    using Line = QList<Field>;
    const auto line = [](qint64 id, const QString& type, const QString& text) {
        return Line{{QStringLiteral("id"), AutomergeScalar(id)},
                    {QStringLiteral("type"), AutomergeScalar(type)},
                    {QStringLiteral("text"), text}};
    };
    struct Case {
        const char* what;
        qint64 at;
        QList<Line> lines;
    };
    const QString pair = QStringLiteral(u"😀");
    const std::vector<Case> cases = {
        {"a Return in the middle", 1, {line(900, QStringLiteral("action"), QStringLiteral("New line."))}},
        {"a paste at the start",
         0,
         {line(901, QStringLiteral("scene"), QStringLiteral("EXT. ROOF")),
          line(902, QStringLiteral("action"), pair + QStringLiteral(" rain")),
          line(903, QStringLiteral("character"), QStringLiteral("MARA"))}},
        {"a line at the end with an empty text", 3, {line(904, QStringLiteral("action"), QString())}},
        {"fields of every plain kind, out of order",
         2,
         {{{QStringLiteral("type"), AutomergeScalar(QStringLiteral("dialogue"))},
           {QStringLiteral("sceneNumber"), AutomergeScalar(QString())},
           {QStringLiteral("dualDialogue"), AutomergeScalar(true)},
           {QStringLiteral("indentLeft"), AutomergeScalar(1.5)},
           {QStringLiteral("revised"), AutomergeScalar(nullptr)},
           {QStringLiteral("text"), QStringLiteral("Go home.")},
           {QStringLiteral("id"), AutomergeScalar(qint64(905))},
           {QStringLiteral("Zed"), AutomergeScalar(qint64(-3))}}}},
    };
    for (const Case& c : cases) {
        Script made = script({QStringLiteral("INT. KITCHEN"), QStringLiteral("Mara waits"), QStringLiteral("MARA")});
        const QByteArray saved = *made.document.save();
        AutomergeDocument live = *AutomergeDocument::load(host, saved);
        AutomergeDocument twin = *AutomergeDocument::load(host, saved, live.actor());
        AutomergeEdits edits;
        const AutomergeEdits::Target list = AutomergeEdits::existing(made.list);
        for (qsizetype k = 0; k < c.lines.size(); ++k) {
            const AutomergeEdits::Target map = edits.insertObject(list, c.at + k, AutomergeObjectType::Map);
            for (const Field& field : c.lines[k]) {
                if (const auto* scalar = std::get_if<AutomergeScalar>(&field.value)) {
                    edits.put(map, field.key, *scalar);
                } else {
                    const AutomergeEdits::Target text = edits.putObject(map, field.key, AutomergeObjectType::Text);
                    if (!std::get<QString>(field.value).isEmpty())
                        edits.splice(text, 0, 0, std::get<QString>(field.value));
                }
            }
        }
        const AutomergeHeads before = *live.heads();
        QList<QList<AutomergePatch>> patches;
        for (AutomergeDocument* doc : {&twin, &live}) {
            if (doc == &live) {
                // The list's place, as an edit reads it; and the package's diff refused from here on.
                ASSERT_TRUE(succeeded(live.get(root, QStringLiteral("elements")))) << c.what;
                auto armed = host->engine().call(
                    nullptr, QStringLiteral("QwEngine.armFault"),
                    {JSONValue(QStringLiteral("diffIncremental")), JSONValue(QStringLiteral("refusal"))},
                    AutomergeEngineAnswer::Nothing);
                ASSERT_TRUE(armed.has_value()) << c.what;
            }
            ASSERT_TRUE(succeeded(doc->startPatches())) << c.what;
            doc->holdOpenChange(true);
            ASSERT_TRUE(succeeded(doc->apply(edits))) << c.what;
            doc->holdOpenChange(false);
            ASSERT_TRUE(succeeded(doc->encodeChangesSince(before))) << c.what;
            auto found = doc->patchesSinceStart();
            ASSERT_TRUE(succeeded(found)) << c.what;
            patches.append(*found);
        }
        const auto listed = [](const QList<AutomergePatch>& list) {
            std::string out;
            for (const AutomergePatch& p : list) {
                out += std::to_string(int(p.action)) + " obj=" + p.object.text().toStdString() + " prop=";
                out += std::holds_alternative<QString>(p.prop) ? std::get<QString>(p.prop).toStdString()
                                                               : std::to_string(std::get<qint64>(p.prop));
                out += " path=" + std::to_string(p.path.size()) + " values=" + std::to_string(p.values.size());
                for (const AutomergeValue& v : p.values)
                    out += "[" + std::to_string(v.index()) + "]";
                out += " text=" + p.text.toStdString() + " len=" + std::to_string(p.length)
                    + (p.conflict ? " conflict" : "") + "\n";
            }
            return out;
        };
        EXPECT_EQ(patches[1], patches[0]) << c.what << "\nmade here:\n"
                                          << listed(patches[1]) << "the package's diff:\n"
                                          << listed(patches[0]);
        EXPECT_EQ(*live.heads(), *twin.heads()) << c.what;
        EXPECT_EQ(*live.save(), *twin.save()) << c.what;
        // The armed refusal is still there for the next diff: the live document never asked for one.
        ASSERT_TRUE(succeeded(twin.startPatches())) << c.what;
        ASSERT_TRUE(succeeded(twin.put(root, QStringLiteral("x"), qint64(1)))) << c.what;
        EXPECT_FALSE(twin.patchesSinceStart().has_value()) << c.what;
    }
}

// A Return that splits a line (a splice into that line's text, then the new line after it) and a paste into
// the middle of a line: the patches of their change are what the package's own diff gives for the same
// writes, the splice's line at its index once the new lines are in, and the package is not asked for its
// diff. A twin by the same actor knows nothing of the list's place, so its patches come from the diff.
TEST_F(AutomergeEditInPlaceTest, NewLinesAfterASpliceOfALineGiveThePatchesOfTheirChangeWithoutThePackagesDiff)
{
    struct Case {
        const char* what;
        qint64 line; // the line spliced
        qint64 index;
        qint64 remove;
        QString insert;
        qint64 at; // where the new lines go
        QStringList texts;
    };
    const QString pair = QStringLiteral(u"😀");
    const std::vector<Case> cases = {
        {"a Return in the middle of a line", 1, 4, 6, QString(), 2, {QStringLiteral(" waits")}},
        {"a Return at the start of a line's text", 1, 0, 10, QString(), 2, {QStringLiteral("Mara waits")}},
        {"a paste into the middle of a line",
         0,
         4,
         8,
         QStringLiteral(" ROOF"),
         1,
         {QStringLiteral("Rain."), pair + QStringLiteral(" KITCHEN")}},
        {"a splice of the last line, lines before it", 2, 4, 0, QStringLiteral("!"), 1, {QStringLiteral("New.")}},
        {"a splice of the first line, lines at the start", 0, 0, 4, QString(), 0, {QString(), QStringLiteral("Two")}},
    };
    for (const Case& c : cases) {
        Script made = script({QStringLiteral("INT. KITCHEN"), QStringLiteral("Mara waits"), QStringLiteral("MARA")});
        const QByteArray saved = *made.document.save();
        AutomergeDocument live = *AutomergeDocument::load(host, saved);
        AutomergeDocument twin = *AutomergeDocument::load(host, saved, live.actor());
        AutomergeEdits edits;
        const AutomergeEdits::Target list = AutomergeEdits::existing(made.list);
        for (qsizetype k = 0; k < c.texts.size(); ++k) {
            const AutomergeEdits::Target map = edits.insertObject(list, c.at + k, AutomergeObjectType::Map);
            edits.put(map, QStringLiteral("id"), AutomergeScalar(qint64(900 + k)));
            const AutomergeEdits::Target text = edits.putObject(map, QStringLiteral("text"), AutomergeObjectType::Text);
            if (!c.texts[k].isEmpty())
                edits.splice(text, 0, 0, c.texts[k]);
            edits.put(map, QStringLiteral("type"), AutomergeScalar(QStringLiteral("action")));
        }
        const AutomergeHeads before = *live.heads();
        QList<QList<AutomergePatch>> patches;
        for (AutomergeDocument* doc : {&twin, &live}) {
            const AutomergeObjectId text = objectAt(*doc, objectAt(*doc, made.list, c.line), QStringLiteral("text"));
            if (doc == &live) {
                // The line's text and its place, as an edit reads them; the package's diff refused from here on.
                ASSERT_TRUE(succeeded(live.get(root, QStringLiteral("elements")))) << c.what;
                ASSERT_TRUE(succeeded(live.text(text))) << c.what;
                auto armed = host->engine().call(
                    nullptr, QStringLiteral("QwEngine.armFault"),
                    {JSONValue(QStringLiteral("diffIncremental")), JSONValue(QStringLiteral("refusal"))},
                    AutomergeEngineAnswer::Nothing);
                ASSERT_TRUE(armed.has_value()) << c.what;
            }
            ASSERT_TRUE(succeeded(doc->startPatches())) << c.what;
            doc->holdOpenChange(true);
            ASSERT_TRUE(succeeded(doc->splice(text, c.index, c.remove, c.insert))) << c.what;
            ASSERT_TRUE(succeeded(doc->apply(edits))) << c.what;
            doc->holdOpenChange(false);
            ASSERT_TRUE(succeeded(doc->encodeChangesSince(before))) << c.what;
            auto found = doc->patchesSinceStart();
            ASSERT_TRUE(succeeded(found)) << c.what;
            patches.append(*found);
        }
        EXPECT_EQ(patches[1], patches[0]) << c.what << " (" << patches[1].size() << " made here, " << patches[0].size()
                                          << " from the package's diff)";
        EXPECT_EQ(*live.heads(), *twin.heads()) << c.what;
        EXPECT_EQ(*live.save(), *twin.save()) << c.what;
        // The armed refusal is still there for the next diff: the live document never asked for one.
        ASSERT_TRUE(succeeded(twin.startPatches())) << c.what;
        ASSERT_TRUE(succeeded(twin.put(root, QStringLiteral("x"), qint64(1)))) << c.what;
        EXPECT_FALSE(twin.patchesSinceStart().has_value()) << c.what;
    }
}

} // namespace
