#pragma once

#include "layout/LaidOutGlyphRuns.h"
#include "layout/ScreenplayTextContainer.h"
#include "model/ScreenplayElementType.h"

#include <QBrush>
#include <QRawFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class ScreenplayElement;

// Lays out screenplay paragraphs the way the page layout (ScreenplayLayoutManager on a text document)
// lays them out, line for line and glyph for glyph, without a text document: the screenplay font has
// one advance for every character and no tables that substitute or move glyphs, so a paragraph of
// characters it holds breaks where the text engine's rules allow a break and its characters' count
// says the line is full. The line-break opportunities are the engine's own (QTextBoundaryFinder), and
// the fit of a line follows the engine's arithmetic in 1/64 point, the bearings of glyphs that reach
// past their advance included. What this does not know the engine's answer for is refused, and the
// caller lays that paragraph out in a document: characters outside a small Latin set (other scripts,
// right-to-left text, tabs, line breaks inside a paragraph, non-breaking and soft hyphens and spaces),
// a word or a run of spaces wider than its line, and a face that is not of fixed pitch.
//
// Each paragraph is placed below the one before on the page bands of page mode, as the layout places
// its lines, and added to a LaidOutGlyphRuns as the block, lines and runs that taking the runs of the
// laid-out document gives. The faces are measured in the thread that makes this object, once, by
// laying out their characters in the text engine; the runs it adds belong to that thread as those of
// a document laid out there do.
class FixedPitchParagraphs {
public:
    FixedPitchParagraphs();
    ~FixedPitchParagraphs();
    FixedPitchParagraphs(const FixedPitchParagraphs&) = delete;
    FixedPitchParagraphs& operator=(const FixedPitchParagraphs&) = delete;

    // Whether every character of `text` is of the set whose line breaking this class follows: a cheap
    // first test; layOut() may still refuse the paragraph.
    static bool knowsCharacters(QStringView text);

    // Lays out `element` as the paragraph after the one that ends at `y` (container coordinates, page
    // mode), adds it to `runs` and moves `y` to its bottom. False, with nothing added and `y` kept, when
    // the paragraph must be laid out by the text engine.
    bool layOut(const ScreenplayElement& element, double& y, LaidOutGlyphRuns& runs);

    // The characters laid out here, by their place in the measured faces' tables.
    static constexpr int characterCount = 0x100 + 7;
    static int slot(char16_t c);

private:
    struct Face;
    // What a paragraph's block format says of its lines, read once per paragraph style.
    struct Geometry {
        double leftMargin = 0;
        double textIndent = 0;
        double rightMargin = 0;
        double topMargin = 0;
        double lineHeight = 0; // 0: not of fixed height, which is not followed here
        Qt::Alignment alignment;
    };
    struct Line {
        int start = 0;
        int length = 0;      // the characters drawn
        int trailing = 0;    // spaces after them that the line holds, undrawn
        int x = 0;           // the line's left edge, 1/64 point
        int width = 0;       // the room it was given, 1/64 point
        int textAdvance = 0; // of its characters, 1/64 point
    };

    Face* face(ElementType type, bool omitted);
    std::unique_ptr<Face> measure(const QTextCharFormat& format) const;
    // The lines of `text` in `face` at the block format's geometry; nothing when the engine's lines may differ.
    bool breakLines(QStringView text, const Face& face, const Geometry& geometry, QList<Line>& lines);
    static Geometry geometryOf(const QTextBlockFormat& format);

    ScreenplayTextContainer m_container;
    double m_descent = 0; // of the document font, as the layout places fixed-height lines by it
    std::array<std::unique_ptr<Face>, 2 * elementTypeCount> m_faces;
    std::array<bool, 2 * elementTypeCount> m_measured{};
    std::array<std::optional<Geometry>, elementTypeCount> m_styles;
    QList<Line> m_lines;                    // of the paragraph being laid out
    std::vector<unsigned char> m_breakData; // the line-break finder's, kept from paragraph to paragraph
    std::vector<char> m_opportunities;      // by unit of the paragraph: a line may start there
};
