#include "navigator/NativeScreenplayAnalysis.h"

#include "layout/ScreenplayFormatting.h"
#include "layout/ScreenplayPagination.h"
#include "model/ChunkedListImpl.h"
#include "navigator/ScreenplayAnalysisReading.h"
#include "platform/IcuRegex.h"
#include "platform/TextCase.h"

#include <algorithm>

template class ChunkedList<NativeParsedScene>;

namespace {

// Lines a text wraps to at the width of an element type, at 10 characters an inch, at least 1 a line.
int wrappedLinesAs(const QString& text, const ScreenplayFormatting::ElementMetrics& metrics)
{
    const int perLine = std::max(1, int(metrics.width * 10));
    return ScreenplayPagination::wrappedLines(text, perLine);
}

const IcuRegex& sceneIntro()
{
    static const IcuRegex regex =
        IcuRegex::builtIn(QStringLiteral("^(?:INT\\.?/EXT\\.?|INT/EXT\\.?|I/E\\.?|INT\\.|EXT\\.)\\s*"));
    return regex;
}

} // namespace

NativeScreenplayAnalysis::HeadingParts NativeScreenplayAnalysis::parseSceneHeading(const QString& heading)
{
    const QString upper = TextCase::upper(heading);
    // An intro the expression cannot read in time stays part of the location.
    const QString rest = sceneIntro().replaceAll(upper, QString()).value_or(upper).trimmed();
    const qsizetype split = rest.lastIndexOf(QLatin1StringView(" - "));
    if (split < 0)
        return {rest, QString()};
    return {rest.left(split).trimmed(), rest.mid(split + 3).trimmed()};
}

NativeScreenplayAnalysis NativeScreenplayAnalysis::analyze(const QList<ScreenplayElement>& elements)
{
    QList<ScreenplayAnalysisReading> readings;
    readings.reserve(elements.size());
    for (const ScreenplayElement& element : elements)
        readings.append(ScreenplayAnalysisReading::read(element));
    return ScreenplayAnalysisReading::gather(elements, readings);
}

std::shared_ptr<const NativeScreenplayAnalysis>
NativeScreenplayAnalysis::analyzeShared(const QList<ScreenplayElement>& elements)
{
    return std::make_shared<const NativeScreenplayAnalysis>(analyze(elements));
}

double NativeScreenplayAnalysis::sceneTimelineWidth(const ScreenplayElementList& elements, qsizetype sceneIndex,
                                                    qsizetype nextSceneIndex)
{
    return sceneTimelineWidthRead(elements, sceneIndex, nextSceneIndex).width;
}

NativeScreenplayAnalysis::TimelineWidth
NativeScreenplayAnalysis::sceneTimelineWidthRead(const ScreenplayElementList& elements, qsizetype sceneIndex,
                                                 qsizetype nextSceneIndex)
{
    // A range outside the list is the caller's error; it is read as the part inside the list.
    const qsizetype begin = std::clamp<qsizetype>(sceneIndex, 0, elements.size());
    const qsizetype end = std::clamp<qsizetype>(nextSceneIndex, begin, elements.size());
    // Past this many lines the block is as wide as it gets: a long scene's other lines are not read, which
    // a keystroke in a scene of thousands of lines paid for at every change.
    constexpr qint64 widestLines = 36; // 96 + 9 × 36 = 420
    qint64 lines = 0;
    qsizetype i = begin;
    for (; i < end && lines < widestLines; ++i) {
        const ScreenplayFormatting::ElementMetrics metrics = ScreenplayFormatting::metrics(elements[i].type());
        lines += wrappedLinesAs(elements[i].text(), metrics) + metrics.spaceBefore;
    }
    return {std::clamp(96.0 + 9.0 * double(lines), 128.0, 420.0), i - begin};
}
