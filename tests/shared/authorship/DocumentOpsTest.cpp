/*
 * Compares a reader that works on a document's saved bytes with the answers of the Automerge
 * library, then tests the attribution index that says who wrote which part of a line. Documents
 * are built and edited through the library, saved, and read back by NativeDocumentOps, whose
 * elements must name the same operation for every code unit as the library's cursors. The index
 * tests then count line and cursor reads, to show that known lines are not read again. A last test
 * builds a saved document byte by byte, to reach counter values that ordinary editing would not
 * produce.
 */
#include "../SharedTestEngine.h"

#include "shared/authorship/NativeAttribution.h"
#include "shared/authorship/NativeAttributionIndex.h"
#include "shared/authorship/NativeDocumentOps.h"

#include <functional>
#include <limits>

namespace {

class DocumentOpsTest : public SharedModelFixture {
public:
    // The cases' own functions make copies too.
    using SharedModelFixture::joined;
    using SharedModelFixture::send;

    AutomergeDocument begun(const QList<ScreenplayElement>& lines)
    {
        return take(NativeSharedScriptModel::create(script(lines), u"user-ann"_qs, u"ann@example.com"_qs, actor('a'),
                                                    fixedTime()));
    }

    // The text object is looked up anew on every call, because a line can be given a new one and
    // an id kept from earlier would then point at the replaced text.
    static AutomergeObjectId textOf(AutomergeDocument& doc, qint64 id)
    {
        for (const auto& line : NativeAttribution::storedLines(doc)) {
            if (line.id == id && line.text)
                return *line.text;
        }
        // ADD_FAILURE is used because the ASSERT macros return without a value and cannot stand in
        // a function that returns one. The caller goes on with an empty id.
        ADD_FAILURE() << "no line " << id;
        return {};
    }

    static AutomergeObjectId mapOf(AutomergeDocument& doc, qint64 id)
    {
        for (const auto& line : NativeAttribution::storedLines(doc)) {
            if (line.id == id)
                return line.map;
        }
        ADD_FAILURE() << "no line " << id;
        return {};
    }

    static void splice(AutomergeDocument& doc, qint64 id, qint64 at, qint64 remove, const QString& insert)
    {
        ASSERT_TRUE(doc.splice(textOf(doc, id), at, remove, insert).has_value());
        // The commit closes the change, so every call makes one of its own. A test that needs a
        // change left open has to call the document's splice directly.
        ASSERT_TRUE(doc.commit().has_value());
    }

    // What the library's cursors name for every code unit of every line's text, against the reader's
    // elements of the saved copy, compressed or not; and the line list against the library's walk.
    static void expectTheLibrarysAnswers(AutomergeDocument& doc)
    {
        // Both forms of the save must give the same answers, so the reader is checked with packed
        // and with plain columns.
        for (const QByteArray& saved : {take(doc.saveUncompressed()), take(doc.save())}) {
            const auto read = NativeDocumentOps::read(saved, "elements", "id");
            ASSERT_TRUE(read.has_value());
            qsizetype texts = 0;
            for (const auto& line : NativeAttribution::storedLines(doc)) {
                if (!line.text)
                    continue;
                ++texts;
                // The length counts UTF-16 units, like the cursors, so there is one cursor for
                // each unit and not for each character.
                const qint64 length = take(doc.length(*line.text));
                QStringList named;
                for (const AutomergeCursor& cursor : take(doc.cursors(*line.text, 0, length)))
                    named.append(cursor.text());
                QStringList mine;
                for (const NativeDocumentOps::Element& element : read->texts.value(line.text->text())) {
                    // One operation can cover several units, and the library gives the same cursor
                    // for each of them. An emoji of two units is therefore listed twice, or the
                    // two lists would drift apart after the first surrogate pair.
                    for (quint32 unit = 0; unit < element.units; ++unit)
                        mine.append(QString::number(element.counter) + u'@' + read->actors.at(element.actor));
                }
                EXPECT_EQ(mine, named) << "line " << line.id.value_or(-1);
            }
            // Guards against a comparison that passes because no line had a text to compare.
            EXPECT_GT(texts, 0);

            ASSERT_TRUE(read->items.has_value());
            QList<NativeAttribution::StoredLine> lines;
            for (qsizetype i = 0; i < read->items->size(); ++i) {
                const auto& item = read->items->at(i);
                // An item that is no map is left out, but it still takes up a position: with a
                // stray string at 1, the line after it must be reported at index 2.
                if (item.map)
                    lines.append({*AutomergeObjectId::fromText(*item.map), std::nullopt,
                                  NativeAttribution::lineId(item.field), i});
            }
            EXPECT_EQ(lines, NativeAttribution::storedLineIds(doc));
        }
    }
};

TEST_F(DocumentOpsTest, ReadsTheOperationsTheLibrarysCursorsName)
{
    struct Case {
        const char* name;
        std::function<void(DocumentOpsTest&, AutomergeDocument&)> edit;
    };
    const QList<Case> cases{
        {"one writer", [](DocumentOpsTest&, AutomergeDocument&) {}},
        {"surrogate pairs from two writers",
         [](DocumentOpsTest& t, AutomergeDocument& doc) {
             AutomergeDocument bos = t.joined(doc, 'b');
             // The first emoji, the x and the second emoji take five units, put between "a" and
             // "b". Bo's work arrives before Ann types at 0, so the line ends with characters of
             // one and two units from both writers.
             splice(bos, 2, 1, 0, u"😀x🎬"_qs);
             send(bos, doc);
             splice(doc, 2, 0, 0, u"𝒜"_qs);
         }},
        {"deleted characters and a deleted line",
         [](DocumentOpsTest&, AutomergeDocument& doc) {
             splice(doc, 2, 1, 3, QString());
             splice(doc, 2, 0, 1, u"Q"_qs);
             editElements(doc, shownElements(doc),
                          {line(1, u"INT. HALL - DAY"_qs, u"scene"_qs), line(3, u"The end"_qs)});
         }},
        {"concurrent insertions at one place, then a line between",
         [](DocumentOpsTest& t, AutomergeDocument& doc) {
             AutomergeDocument bos = t.joined(doc, 'b');
             AutomergeDocument cys = t.joined(doc, 'c');
             // The three writers insert at the same place without seeing one another, so the order
             // of their runs is settled by the merge. The reader has to arrive at the library's
             // order from the saved operations.
             splice(bos, 2, 2, 0, u"bbb"_qs);
             splice(cys, 2, 2, 0, u"ccc"_qs);
             splice(doc, 2, 2, 0, u"aaa"_qs);
             send(bos, doc);
             send(cys, doc);
             editElements(doc, shownElements(doc),
                          {line(1, u"INT. HALL - DAY"_qs, u"scene"_qs), line(4, u"New"_qs),
                           line(2, take(doc.text(textOf(doc, 2)))), line(3, u"The end"_qs)});
         }},
        {"two writers setting one line's id at once",
         [](DocumentOpsTest& t, AutomergeDocument& doc) {
             AutomergeDocument bos = t.joined(doc, 'b');
             const auto map = mapOf(doc, 2);
             // Bo writes 40 as an integer while Ann writes 41 as a floating-point number. The
             // reader must pick the same winner as the library and read an id of either kind.
             ASSERT_TRUE(bos.put(map, u"id"_qs, qint64(40)).has_value());
             ASSERT_TRUE(bos.commit().has_value());
             ASSERT_TRUE(doc.put(map, u"id"_qs, 41.0).has_value());
             ASSERT_TRUE(doc.commit().has_value());
             send(bos, doc);
         }},
        {"an item of the list that is no map",
         [](DocumentOpsTest&, AutomergeDocument& doc) {
             const auto list = NativeAttribution::elementList(doc, std::nullopt);
             ASSERT_TRUE(doc.insert(*list, 1, u"stray"_qs).has_value());
             ASSERT_TRUE(doc.commit().has_value());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutomergeDocument doc =
            begun({line(1, u"INT. HALL - DAY"_qs, u"scene"_qs), line(2, u"abcdef"_qs), line(3, u"The end"_qs)});
        c.edit(*this, doc);
        expectTheLibrarysAnswers(doc);
    }
}

TEST_F(DocumentOpsTest, LeavesOutWhatItDoesNotFollow)
{
    AutomergeDocument doc = begun({line(1, u"ab"_qs)});
    // The counter sits at the root and has nothing to do with the lines, yet it makes the reader
    // give no item list. The texts are still given, which the two elements of "ab" show.
    ASSERT_TRUE(doc.put(AutomergeObjectId::root(), u"tally"_qs, AutomergeCounter{1}).has_value());
    ASSERT_TRUE(doc.commit().has_value());
    const QByteArray saved = take(doc.saveUncompressed());
    AutomergeDocument other = take(AutomergeDocument::create(host, actor('b')));
    ASSERT_TRUE(other.put(AutomergeObjectId::root(), u"x"_qs, qint64(1)).has_value());
    // Encoding one document's changes gives a change chunk instead of a document chunk. It serves
    // twice below: appended to a valid save, and on its own.
    const QByteArray change = take(other.encodeChangesSince(AutomergeHeads()));

    const auto withCounter = NativeDocumentOps::read(saved, "elements", "id");
    ASSERT_TRUE(withCounter.has_value());
    EXPECT_FALSE(withCounter->items.has_value()); // a counter's increments are not followed
    EXPECT_EQ(withCounter->texts.value(textOf(doc, 1).text()).size(), 2);
    EXPECT_FALSE(
        NativeDocumentOps::read(QByteArray(saved + change), "elements", "id").has_value()); // more than one chunk
    EXPECT_FALSE(NativeDocumentOps::read(change, "elements", "id").has_value());            // a change, not a document
    // The cuts fall just after the chunk's header, in the middle and one byte before the end. Each
    // must be refused as a whole, without returning the part that was readable.
    for (qsizetype cut : {qsizetype(12), saved.size() / 2, saved.size() - 1})
        EXPECT_FALSE(NativeDocumentOps::read(saved.first(cut), "elements", "id").has_value()) << cut;
}

TEST_F(DocumentOpsTest, TheIndexReadsManyLinesFromACopyAndNeverClosesAnOpenChange)
{
    QList<ScreenplayElement> lines;
    QList<qint64> ids;
    for (qint64 id = 1; id <= 40; ++id) {
        lines.append(line(id, u"Line %1 of a long scene, long enough to count."_qs.arg(id)));
        ids.append(id);
    }
    AutomergeDocument doc = begun(lines);
    AutomergeDocument bos = joined(doc, 'b');
    // The ids run 1, 4, 7 up to 40, which makes 14 lines. Bo adds three units to each, since the
    // emoji counts as two, and that gives the 14 * 3 expected as his share.
    for (qint64 id = 1; id <= 40; id += 3)
        splice(bos, id, 4, 0, u"b😀"_qs);
    send(bos, doc);

    NativeAttributionIndex index({{actor('a').hex(), u"ann"_qs}, {actor('b').hex(), u"bo"_qs}});
    // Prefetching comes first so that shares finds every line already loaded; the 40 line reads
    // expected for both calls together show that it reads none a second time.
    index.prefetch(doc, ids);
    const auto shares = index.shares(doc, ids);
    const auto read = index.stats();
    // The same answers, unit by unit, as the document's cursors give.
    for (qint64 id : ids) {
        const auto* record = index.read(doc, id);
        ASSERT_NE(record, nullptr);
        QStringList named;
        for (const AutomergeCursor& cursor : take(doc.cursors(record->text, 0, record->body.size())))
            named.append(NativeAttribution::cursorOp(cursor.text())->actor);
        EXPECT_EQ(record->actors, named) << id;
    }
    // Bo edits every line; the lines are read again from a new copy.
    for (qint64 id : ids)
        splice(bos, id, 0, 1, u"B"_qs);
    send(bos, doc);
    index.prefetch(doc, ids);
    for (qint64 id : ids) {
        const auto* record = index.read(doc, id);
        ASSERT_NE(record, nullptr);
        QStringList named;
        for (const AutomergeCursor& cursor : take(doc.cursors(record->text, 0, record->body.size())))
            named.append(NativeAttribution::cursorOp(cursor.text())->actor);
        EXPECT_EQ(record->actors, named) << id;
        // The first unit of every line was just replaced by Bo, so an answer kept from the first
        // pass would still name Ann here.
        EXPECT_EQ(record->actors.first(), actor('b').hex());
    }
    const auto again = index.stats();
    // Typing into one line, the change left open.
    ASSERT_TRUE(doc.splice(textOf(doc, 7), 0, 0, u"z"_qs).has_value());
    // The typing has not been committed, and the index must show it all the same without closing
    // the change, which the one pending operation proves. Ann's run is just the "z", because Bo's
    // "B" follows it.
    const auto typedRuns = index.runs(doc, 7);
    const auto pending = take(doc.pendingOperations());

    // The first pass covered at least savedCopyUnits units, so the test really works at the size
    // from which a saved copy matters.
    EXPECT_GE(read.cursorReads, NativeAttributionIndex::savedCopyUnits);
    EXPECT_EQ(read.lineReads, 40);
    EXPECT_EQ(shares.size(), 2);
    EXPECT_EQ(shares.at(1), (NativeAuthorShare{u"bo"_qs, 14 * 3}));
    EXPECT_EQ(typedRuns.first(), (NativeAuthorRun{0, 1, u"ann"_qs}));
    EXPECT_EQ(again.lineReads, 80);
    EXPECT_EQ(index.stats().lineReads, again.lineReads + 1);
    EXPECT_EQ(pending, 1);
}

TEST_F(DocumentOpsTest, AfterAChangeOnlyTheLinesItTouchedAreReadAgain)
{
    AutomergeDocument doc = begun({line(1, u"One"_qs), line(2, u"Two"_qs), line(3, u"Three"_qs)});
    AutomergeDocument bos = joined(doc, 'b');
    NativeAttributionIndex index({{actor('a').hex(), u"ann"_qs}, {actor('b').hex(), u"bo"_qs}});
    for (qint64 id : {1, 2, 3})
        index.runs(doc, id);
    const auto first = index.stats();

    // Bo types into line 2 and gives line 3 a new text object; both arrive at once.
    splice(bos, 2, 3, 0, u"!"_qs);
    const auto map = mapOf(bos, 3);
    // A second text object under the same key replaces the first, so the index must notice that
    // the line points to another object and not just look for edits in the one it knows.
    const auto text = take(bos.putObject(map, u"text"_qs, AutomergeObjectType::Text));
    ASSERT_TRUE(bos.splice(text, 0, 0, u"Drei"_qs).has_value());
    ASSERT_TRUE(bos.commit().has_value());
    send(bos, doc);
    QList<QList<NativeAuthorRun>> runs;
    for (qint64 id : {1, 2, 3})
        runs.append(index.runs(doc, id));

    EXPECT_EQ(first.lineReads, 3);
    EXPECT_EQ(index.stats().lineReads, 5);
    // The changed lines are read in full: "Two!" and "Drei" have four units each, even though only
    // one unit of the first is new.
    EXPECT_EQ(index.stats().cursorReads, first.cursorReads + 4 + 4);
    EXPECT_EQ(runs,
              (QList<QList<NativeAuthorRun>>{
                  {{0, 3, u"ann"_qs}}, {{0, 3, u"ann"_qs}, {3, 4, u"bo"_qs}}, {{0, 4, u"bo"_qs}}}));
}

// A document chunk built by hand: one actor, no heads, no change columns, and these op columns.
QByteArray handMadeDocument(const QList<std::pair<quint64, QByteArray>>& columns)
{
    // Unsigned LEB128: seven bits a byte, lowest first, with the top bit set on every byte but the
    // last. 300 becomes AC 02. The loop runs at least once, so zero still gives one byte.
    const auto uleb = [](quint64 value) {
        QByteArray out;
        do {
            quint8 byte = value & 0x7F;
            value >>= 7;
            if (value)
                byte |= 0x80;
            out.append(char(byte));
        } while (value);
        return out;
    };
    QByteArray body = uleb(1) + uleb(16) + QByteArray(16, '\x0a') + uleb(0) + uleb(0) + uleb(quint64(columns.size()));
    for (const auto& [kind, data] : columns)
        body += uleb(kind) + uleb(quint64(data.size()));
    // The column data follows only after all the headings, in the same order, because a reader
    // finds each column by adding up the lengths listed before it.
    for (const auto& column : columns)
        body += column.second;
    // The length in front counts the body alone, so the body has to be complete before the chunk
    // can be put together.
    return QByteArray("\x85\x6f\x4a\x83", 4) + QByteArray(4, '\0') + '\0' + uleb(quint64(body.size())) + body;
}

// Signed LEB128, as the columns hold signed values.
QByteArray signedLeb(qint64 value)
{
    QByteArray out;
    for (;;) {
        const quint8 byte = quint8(value & 0x7F);
        value >>= 7;
        // Stops once the rest is pure sign and bit 6 of this byte already shows that sign. -3 fits
        // into 7D, but 64 needs C0 00: as the single byte 40 its set bit 6 would make it read as
        // -64.
        const bool done = (value == 0 && !(byte & 0x40)) || (value == -1 && (byte & 0x40));
        out.append(char(done ? byte : byte | 0x80));
        if (done)
            return out;
    }
}

TEST(DocumentOpsColumnsTest, AKeyCounterThatOverflowsRefusesTheWholeDocument)
{
    // Three rows: the root's text "t", its one inserted character "a", and "b" set over it by the key
    // counter's sum, which must come to 2 (the character's counter). The first two rows' key counters
    // are ignored (a map key, an insertion); only their sum carries over.
    struct Case {
        const char* name;
        QByteArray keyCounters;
        bool read;
    };
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    // A leading -3 means three deltas listed one by one, and a positive count repeats the next
    // delta. In range, the sums are 1, 1, 2. In the other two cases arithmetic that wraps at 64
    // bits would also end at 2: twice the largest value wraps to -2 and 4 is added, and twice its
    // negative wraps to 2 and 0 is added. A reader that checked only the final sum would take
    // both, so the overflow itself must be refused.
    const QList<Case> cases{
        {"in range", signedLeb(-3) + signedLeb(1) + signedLeb(0) + signedLeb(1), true},
        {"past the largest counter and wrapped back", signedLeb(2) + signedLeb(most) + signedLeb(-1) + signedLeb(4),
         false},
        {"below the smallest counter", signedLeb(-3) + signedLeb(-most) + signedLeb(-most) + signedLeb(0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Most columns are runs: a positive count repeats one value, a negative count lists that
        // many, and a zero is followed by a number of empty rows, so 00 01 02 00 is one empty row
        // and then 0 twice. The insert column alternates counts of no and yes, starting with no.
        // Every column must come to three rows.
        const QByteArray saved = handMadeDocument({
            {0x01, QByteArray("\x00\x01\x02\x00", 4)},  // object actor: root, then 0, 0
            {0x02, QByteArray("\x00\x01\x02\x01", 4)},  // object counter: root, then 1, 1
            {0x11, QByteArray("\x00\x02\x7f\x00", 4)},  // key actor: -, -, 0
            {0x13, c.keyCounters},                      // key counter deltas
            {0x15, QByteArray("\x7f\x01t\x00\x02", 5)}, // key string: "t", -, -
            {0x21, QByteArray("\x03\x00", 2)},          // id actor: 0, 0, 0
            {0x23, QByteArray("\x03\x01", 2)},          // id counter deltas: 1, 2, 3
            {0x34, QByteArray("\x01\x01\x01", 3)},      // insert: no, yes, no
            {0x42, QByteArray("\x7f\x04\x02\x01", 4)},  // action: make text, set, set
            {0x56, QByteArray("\x7f\x00\x02\x16", 4)},  // value: none, then one-byte strings
            {0x57, QByteArray("ab")},
            {0x80, QByteArray("\x03\x00", 2)}, // successors: none
        });

        const auto read = NativeDocumentOps::read(saved, "elements", "id");

        EXPECT_EQ(read.has_value(), c.read);
        if (read && c.read) {
            const QString text = u"1@"_qs + read->actors.value(0);
            // The text object is named by the first operation, hence counter 1. Its one element
            // keeps counter 2 from the insertion, although the value set over it comes from
            // operation 3.
            EXPECT_EQ(read->texts.value(text), (QList<NativeDocumentOps::Element>{{0, 2, 1}}));
        }
    }
}

} // namespace
