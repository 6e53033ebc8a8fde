#include "stats/sprint/WritingSprintMeasure.h"

#include "layout/ScreenplayPagination.h"
#include "model/ScreenplayElement.h"
#include "model/ScreenplayElementMemo.h"
#include "model/TextComparison.h"

#include <QChar>
#include <QMutex>

#include <algorithm>

namespace WritingSprintReading {

// What a sprint counts of one element on its own.
struct Reading {
    bool omitted = false;
    bool scene = false; // a scene heading with text
    int lines = 0;
    int words = 0;
    ScreenplayPagination::PageBlock block;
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
    reading.scene = element.type() == QLatin1StringView("scene") && !element.text().trimmed().isEmpty();
    reading.words = words(element.text());
    reading.block = ScreenplayPagination::pageBlock(element, reading.lines);
    return reading;
}

bool readsSame(const ScreenplayElement& before, const ScreenplayElement& after)
{
    return before.sharesStorageWith(after)
        || (sameUnits(before.text(), after.text()) && sameUnits(before.type(), after.type())
            && before.omitted() == after.omitted() && before.pageBreakBefore() == after.pageBreakBefore());
}

} // namespace WritingSprintReading

using WritingSprintReading::Reading;

struct WritingSprintMeasure::State {
    ScreenplayElementMemo<Reading> readings;
    QList<ScreenplayPagination::PageBlock> blocks; // kept between counts for its storage
};

WritingSprintMeasure::WritingSprintMeasure()
    : m_state(std::make_unique<State>())
{
}

WritingSprintMeasure::~WritingSprintMeasure() = default;

WritingSprintStats WritingSprintMeasure::measure(const QList<ScreenplayElement>& elements)
{
    const QList<Reading>& readings = m_state->readings.update(elements, &WritingSprintReading::readsSame, &WritingSprintReading::read);
    // Omitted elements count for nothing, and the page count reads the kept ones alone.
    QList<ScreenplayPagination::PageBlock>& blocks = m_state->blocks;
    blocks.clear();
    blocks.reserve(readings.size());
    WritingSprintStats stats;
    for (const Reading& reading : readings) {
        if (reading.omitted)
            continue;
        stats.lines += reading.lines;
        stats.scenes += reading.scene ? 1 : 0;
        stats.words += reading.words;
        blocks.append(reading.block);
    }
    stats.pages = ScreenplayPagination::pageCountOfBlocks(blocks);
    return stats;
}

qsizetype WritingSprintMeasure::lastRead() const
{
    return m_state->readings.lastRead();
}

std::function<WritingSprintStats(const QList<ScreenplayElement>&)> WritingSprintMeasure::sharedMeasure()
{
    struct Locked {
        QMutex lock;
        WritingSprintMeasure measure;
    };
    auto locked = std::make_shared<Locked>();
    return [locked](const QList<ScreenplayElement>& elements) {
        const QMutexLocker held(&locked->lock);
        return locked->measure.measure(elements);
    };
}
