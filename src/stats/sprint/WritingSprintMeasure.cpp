#include "stats/sprint/WritingSprintMeasure.h"

#include "layout/ScreenplayPagination.h"
#include "model/ScreenplayElementList.h"
#include "model/ScreenplayElementMemo.h"
#include "model/TextComparison.h"

#include <QChar>
#include <QMutex>

#include <algorithm>
#include <optional>

namespace WritingSprintReading {

// What a sprint counts of one element on its own, and where the page count's walk stood at it.
struct Reading {
    bool omitted = false;
    bool scene = false; // a scene heading with text
    int lines = 0;
    int words = 0;
    ScreenplayPagination::PageBlock block;
    // The lines used on the page before this element, and the pages it starts: -1 until counted.
    qint64 usedBefore = -1;
    int pagesStarted = 0;
};

int words(const QString& text)
{
    int count = 0;
    bool inWord = false;
    for (char32_t c : text.toUcs4()) {
        // The White_Space property: QChar::isSpace covers exactly that set.
        if (QChar::isSpace(c)) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count;
        }
    }
    return count;
}

Reading read(const ScreenplayElement& element)
{
    Reading reading;
    reading.omitted = element.omitted() == true;
    reading.lines = ScreenplayPagination::wrappedLines(
        element.text(), std::max(1, ScreenplayPagination::charactersPerLine(element.type())));
    reading.scene = element.type() == ElementType::Scene && !element.text().trimmed().isEmpty();
    reading.words = words(element.text());
    reading.block = ScreenplayPagination::pageBlock(element, reading.lines);
    return reading;
}

bool readsSame(const ScreenplayElement& before, const ScreenplayElement& after)
{
    return before.sharesStorageWith(after)
        || (sameUnits(before.text(), after.text()) && before.hasSameType(after) && before.omitted() == after.omitted()
            && before.pageBreakBefore() == after.pageBreakBefore());
}

// Totals over the elements not omitted, kept between counts: an edit takes out what the changed elements
// counted and adds what they count now.
struct Totals {
    int lines = 0;
    int scenes = 0;
    int words = 0;
    int pagesStarted = 0;

    void add(const Reading& reading, int sign)
    {
        if (reading.omitted)
            return;
        lines += sign * reading.lines;
        scenes += sign * (reading.scene ? 1 : 0);
        words += sign * reading.words;
    }
};

// The lines of the first element after `index` that is not omitted, if there is one.
std::optional<int> nextLines(const QList<Reading>& readings, qsizetype index)
{
    for (qsizetype i = index + 1; i < readings.size(); ++i)
        if (!readings[i].omitted)
            return readings[i].lines;
    return std::nullopt;
}

} // namespace WritingSprintReading

using WritingSprintReading::Reading;
using WritingSprintReading::Totals;

struct WritingSprintMeasure::State {
    ScreenplayElementMemo<Reading> readings;
    Totals totals;
};

WritingSprintMeasure::WritingSprintMeasure()
    : m_state(std::make_unique<State>())
{}

WritingSprintMeasure::~WritingSprintMeasure() = default;

WritingSprintStats WritingSprintMeasure::measure(const ScreenplayElementList& elements)
{
    Totals& totals = m_state->totals;
    m_state->readings.update(elements, &WritingSprintReading::readsSame, &WritingSprintReading::read,
                             [&totals](const Reading& gone) {
                                 totals.add(gone, -1);
                                 totals.pagesStarted -= gone.pagesStarted;
                             });
    const auto stretch = m_state->readings.lastStretch();
    QList<Reading>& readings = m_state->readings.readingsToAmend();
    for (qsizetype i = stretch.begin; i < stretch.newEnd; ++i)
        totals.add(readings[i], 1);

    if (!stretch.empty()) {
        // The page walk again from the last kept element before the edit (a heading's step reads the
        // element after it), until it stands where it stood before at an element the edit left alone:
        // from there on every step starts the pages it started before.
        qsizetype from = stretch.begin;
        while (from > 0 && readings[from - 1].omitted)
            --from;
        if (from > 0)
            --from;
        qint64 used = from < stretch.begin ? readings[from].usedBefore : 0;
        for (qsizetype i = from; i < readings.size(); ++i) {
            Reading& reading = readings[i];
            if (i >= stretch.newEnd && reading.usedBefore == used)
                break;
            reading.usedBefore = used;
            const int started = reading.omitted ? 0
                                                : ScreenplayPagination::pagesStartedBy(
                                                    used, reading.block, WritingSprintReading::nextLines(readings, i));
            totals.pagesStarted += started - reading.pagesStarted;
            reading.pagesStarted = started;
        }
    }
    return {totals.lines, std::max(1 + totals.pagesStarted, 1), totals.scenes, totals.words};
}

qsizetype WritingSprintMeasure::lastRead() const
{
    return m_state->readings.lastRead();
}

std::function<WritingSprintStats(const ScreenplayElementList&)> WritingSprintMeasure::sharedMeasure()
{
    struct Locked {
        QMutex lock;
        WritingSprintMeasure measure;
    };
    auto locked = std::make_shared<Locked>();
    return [locked](const ScreenplayElementList& elements) {
        const QMutexLocker held(&locked->lock);
        return locked->measure.measure(elements);
    };
}
