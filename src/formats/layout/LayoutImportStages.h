#pragma once

#include "formats/layout/NativeLayoutImport.h"
#include "model/ScreenplayElementType.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// The stages of the layout recognition, in the order the assembly runs them: items to lines, line
// spacing, lines to blocks, the action margin, scene numbers in the margins, the title, the indent
// levels and the classification of one block.
namespace LayoutImportStages {

// A visual line of a page, or a block of lines merged into one paragraph.
struct Line {
    int page = 0;
    double x = 0;
    double right = 0;
    double y = 0; // the row's y; for a block, the y of its lowest line
    QString text; // single-spaced and trimmed
    std::optional<NativeLayoutImport::AlignWord> align;
    std::optional<QString> styleHint;
    std::optional<QString> sceneNumber;
    int lines = 1;
};

// Indents in inches from the action margin.
struct Levels {
    double dialogue = 1.0;
    double parenthetical = 1.5;
    double character = 2.1;

    friend bool operator==(const Levels&, const Levels&) = default;
};

struct Classification {
    ElementType type = ElementType::Action; // Other for a style hint that names no known type
    bool sure = false;

    friend bool operator==(const Classification&, const Classification&) = default;
};

QList<Line> lines(const NativeLayoutImport::Page& page, int pageIndex);
double typicalLineHeight(const QList<Line>& lines);
// One page's lines merged into blocks; lines handed over by move are moved into the blocks.
QList<Line> blocks(QList<Line> lines, double lineHeight);
// The most frequent value in buckets of 0.05; the smaller bucket between equal counts.
std::optional<double> mostCommon(const QList<double>& values);

double actionMargin(const QList<Line>& lines);
Levels learnLevels(const QList<Line>& blocks, double margin);
// One page's lines without the scene numbers printed in its margins; a number left of a heading becomes
// that line's `sceneNumber`.
QList<Line> stripSceneNumbers(QList<Line> lines, double margin);
std::optional<QString> titleFrom(const QList<Line>& lines, const NativeLayoutImport::Page& page);

// `relative` is the block's indent in inches from the action margin; `previous` the type of the element
// made just before, if any.
Classification classify(const Line& block, double relative, std::optional<ElementType> previous, const Levels& levels);

// The fixed patterns of the recognition.
bool isSceneHeading(const QString& text);
bool isSceneNumberToken(const QString& text);
bool isPageNumber(const QString& text);
bool isFurniture(const QString& text);
// The text without a trailing continuation mark such as "(CONT'D)", trimmed; nothing when it has none.
std::optional<QString> withoutContinuation(const QString& text);
// The text without any parenthesis group, trimmed and upper-cased: the name in a cue.
QString cueName(const QString& text);

} // namespace LayoutImportStages
