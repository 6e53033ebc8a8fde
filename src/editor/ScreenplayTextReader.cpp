#include "editor/ScreenplayTextReader.h"

#include "editor/ScreenplayEditorText.h"
#include "layout/ScreenplayParagraph.h"
#include "model/ScreenplayElementLines.h"

#include <QHash>
#include <QTextBlock>
#include <QTextDocument>

namespace ScreenplayTextReader {

namespace {

class Reader {
public:
    Reader(const QTextDocument& document, const ScreenplayElementList& preserving, bool uniqueIDs)
        : m_document(document)
        , m_preserving(preserving)
        , m_uniqueIDs(uniqueIDs)
    {}

    // Reads every paragraph from the one holding `from` to the one holding `to`; the first goes to
    // index `at` of the result.
    void readBlocks(qsizetype from, qsizetype to, ScreenplayElementList& into, qsizetype at = 0)
    {
        if (from > to)
            return;
        const QTextBlock last = m_document.findBlock(int(to));
        for (QTextBlock block = m_document.findBlock(int(from)); block.isValid(); block = block.next()) {
            into.append(readBlock(block, at + into.size()));
            if (block == last)
                break;
        }
    }

    void readAll(ScreenplayElementList& into)
    {
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next())
            into.append(readBlock(block, into.size()));
    }

    // The elements of `from` in [begin, end) are taken as they are (the caller keeps them in its copy of
    // the list). Their ids count towards the next free id only when a paragraph without one needs it.
    void reuse(const ScreenplayElementList& from, qsizetype begin, qsizetype end)
    {
        if (begin >= end)
            return;
        m_uncounted.append({&from, begin, end, 0});
    }

    bool reusable() const { return m_missing == (m_lastMissing ? 1 : 0); }

private:
    // `index` is where the element goes in the result, where the preserved list most likely holds it.
    ScreenplayElement readBlock(const QTextBlock& block, qsizetype index)
    {
        const QTextBlockFormat format = block.blockFormat();
        const std::optional<qint64> readID = ScreenplayParagraph::elementId(block);
        m_lastMissing = !readID;
        if (!readID) {
            ++m_missing;
            countIDs();
        }
        const qint64 id = readID.value_or(m_nextID);
        const ScreenplayElement* preserved = preservedElement(id, index);

        ScreenplayElement element;
        if (preserved)
            element = *preserved;
        element.setId(id);
        element.setText(ScreenplayEditorText::elementText(block.text()));
        const QVariant type = format.property(ScreenplayParagraph::ElementTypeProperty);
        if (type.typeId() == QMetaType::QString)
            element.setTypeName(type.toString());
        else if (!preserved)
            element.setType(ElementType::Action);
        // A false break and no break read alike: only a forced one travels in the text.
        element.setPageBreakBefore(ScreenplayParagraph::pageBreakBefore(format) ? std::optional<bool>(true)
                                                                                : std::nullopt);
        if (readID)
            m_uncounted.append({nullptr, 0, 0, id});
        else
            m_nextID = std::max(m_nextID + 1, id + 1);
        // A paragraph read as it stood keeps its element's storage, by which the document's followers
        // tell what an edit left alone.
        if (preserved && sameLine(*preserved, element))
            return *preserved;
        return element;
    }

    const ScreenplayElement* preservedElement(qint64 id, qsizetype index)
    {
        // Usually the element stands where it stood; when the list's ids are known to be unique, that is
        // the one, and no index of the whole list is needed.
        if (m_uniqueIDs && index < m_preserving.size() && m_preserving[index].id() == id)
            return &m_preserving[index];
        if (!m_indexed) {
            m_indexed = true;
            m_preservedByID.reserve(m_preserving.size());
            for (qsizetype i = 0; i < m_preserving.size(); ++i)
                m_preservedByID.insert(m_preserving[i].id(), i); // the later of two equal ids wins
        }
        const auto found = m_preservedByID.constFind(id);
        return found == m_preservedByID.cend() ? nullptr : &m_preserving[*found];
    }

    // Brings the next free id up to every element taken so far: each takes the next id after the one
    // before it or after its own, whichever is greater.
    void countIDs()
    {
        for (const Uncounted& taken : std::as_const(m_uncounted)) {
            if (!taken.from) {
                m_nextID = std::max(m_nextID + 1, taken.id + 1);
                continue;
            }
            for (qsizetype i = taken.begin; i < taken.end; ++i)
                m_nextID = std::max(m_nextID + 1, taken.from->at(i).id() + 1);
        }
        m_uncounted.clear();
    }

    // Elements taken whose ids the next free id does not count yet: a reused stretch, or one id read.
    struct Uncounted {
        const ScreenplayElementList* from;
        qsizetype begin;
        qsizetype end;
        qint64 id;
    };

    const QTextDocument& m_document;
    const ScreenplayElementList& m_preserving;
    QList<Uncounted> m_uncounted;
    QHash<qint64, qsizetype> m_preservedByID;
    bool m_indexed = false;
    bool m_uniqueIDs = false;
    qint64 m_nextID = 1;
    int m_missing = 0;
    bool m_lastMissing = false;
};

} // namespace

namespace {

qsizetype lengthOf(const ScreenplayElementList& elements, qsizetype from, qsizetype to)
{
    qsizetype length = 0;
    for (qsizetype i = from; i < to; ++i)
        length += elements[i].text().size() + 1;
    return length;
}

} // namespace

ScreenplayTextRead read(const QTextDocument& document, const ScreenplayElementList& preserving,
                        const std::optional<ScreenplayElementList>& reusing,
                        ScreenplayLayoutManager::Untouched untouched, bool preservingIDsUnique,
                        std::optional<qsizetype> reusingLength)
{
    ScreenplayTextRead result;
    Reader reader(document, preserving, preservingIDsUnique);
    // The text's length without the paragraph end the document always closes with.
    const qsizetype length = document.characterCount() - 1;

    const qsizetype n = reusing ? reusing->size() : 0;
    qsizetype oldLength = 0;
    bool incremental = false;
    if (n >= 2) {
        oldLength = reusingLength ? *reusingLength : lengthOf(*reusing, 0, n) - 1;
        incremental = oldLength + untouched.growth == length;
    }
    if (!incremental) {
        reader.readAll(result.elements);
        result.readRanges = {{0, result.elements.size()}};
        result.reusable = reader.reusable();
        result.length = lengthOf(result.elements, 0, result.elements.size()) - 1;
        return result;
    }

    // Where each element of the list read last starts. The paragraphs before the first edited position
    // are as they were, and so are those after the last: the text's own paragraphs say where the edited
    // stretch begins and ends, and what stands there, without a walk over every element. A text that does
    // not fit that is walked from its ends inwards instead.
    const auto span = [&](qsizetype i) { return qsizetype(reusing->at(i).text().size()) + 1; };
    const qint64 growth = untouched.growth;
    const qsizetype lastElementStart = oldLength - (span(n - 1) - 1);
    const qsizetype blockDelta = document.blockCount() - n;
    qsizetype first = n - 1;
    qsizetype firstStart = lastElementStart;
    bool found = untouched.prefix >= lastElementStart;
    if (!found) {
        const QTextBlock block = document.findBlock(int(untouched.prefix));
        if (block.isValid() && block.blockNumber() < n - 1) {
            first = block.blockNumber();
            firstStart = block.position();
            found = true;
        }
    }
    if (!found) {
        firstStart = 0;
        for (qsizetype i = 0; i + 1 < n; ++i) {
            if (firstStart + span(i) > untouched.prefix) {
                first = i;
                break;
            }
            firstStart += span(i);
        }
    }
    qsizetype last = n - 1;
    qsizetype lastStart = lastElementStart;
    if (first + 1 < n - 1) {
        const qint64 bound =
            untouched.suffix > oldLength ? std::numeric_limits<qint64>::min() : oldLength - untouched.suffix;
        // The first element that starts past the bound (with the paragraph end before it): it and all
        // after it are as they were, growth further on.
        std::optional<qsizetype> firstKept;
        if (bound == std::numeric_limits<qint64>::min()) {
            firstKept = 0;
        } else if (const qint64 at = bound + 1 + growth; at > length) {
            firstKept = n - 1;
        } else if (const QTextBlock holder = document.findBlock(int(at)); holder.isValid()) {
            const QTextBlock kept = holder.position() == at ? holder : holder.next();
            firstKept = kept.isValid() ? kept.blockNumber() - blockDelta : n - 1;
        }
        if (firstKept && *firstKept >= 0 && *firstKept <= n - 1) {
            last = *firstKept <= n - 2 ? std::max(*firstKept, first + 1) : n - 1;
            if (last < n - 1) {
                const QTextBlock kept = document.findBlockByNumber(int(last + blockDelta));
                lastStart = kept.isValid() ? kept.position() - growth : -1;
            }
        } else {
            lastStart = -1;
        }
        if (lastStart < 0) {
            // The walk back from the end stops at the first element that does not start past the bound.
            last = n - 1;
            lastStart = lastElementStart;
            qsizetype start = lastElementStart;
            for (qsizetype j = n - 2; j > first; --j) {
                start -= span(j);
                if (start - 1 < bound)
                    break;
                last = j;
                lastStart = start;
            }
        }
    }

    // The list read is the list reused with the stretches read afresh put in: a copy of a list shares
    // its chunks, so the read costs what it reads, not the length of the script.
    reader.reuse(*reusing, 0, first);
    ScreenplayElementList middle;
    if (last < n - 1)
        reader.readBlocks(firstStart, lastStart + growth - 1, middle, first);
    else
        reader.readBlocks(firstStart, length, middle, first);
    ScreenplayElementList tail;
    const qsizetype tailStart = first + middle.size() + (n - 1 - last);
    if (last < n - 1) {
        reader.reuse(*reusing, last, n - 1);
        reader.readBlocks(lastElementStart + growth, length, tail, tailStart);
    }
    result.elements = *reusing;
    if (last < n - 1)
        result.elements.replace(n - 1, 1, tail);
    result.elements.replace(first, (last < n - 1 ? last : n) - first, middle);
    result.readRanges.append({first, first + middle.size()});
    if (last < n - 1)
        result.readRanges.append({tailStart, tailStart + tail.size()});
    result.reusable = reader.reusable();
    // The reused elements stand for what they stood for; only the ones read afresh are counted.
    result.length = firstStart + (last < n - 1 ? lastElementStart - lastStart : 0) - 1;
    for (const auto& [from, to] : std::as_const(result.readRanges))
        result.length += lengthOf(result.elements, from, to);
    return result;
}

} // namespace ScreenplayTextReader
