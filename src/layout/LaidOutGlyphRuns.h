#pragma once

#include "layout/PdfGlyphTexts.h"

#include <QBrush>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QStringList>
#include <QTextCharFormat>

class QPainter;
class QRectF;
class QTextDocument;

// The glyphs of a laid-out document, line by line: what drawing its layout puts on paper, taken once
// from the shaped lines so that drawing a page draws glyphs instead of shaping its text again. The same
// lines are drawn, in the same order and with the same pens, as the layout's own drawing draws them for
// the same clip. The runs are plain values (glyph indexes, positions, font, brush and decorations), so
// that they may be drawn from any thread when `portable()`: each drawing takes its fonts anew in the
// thread that draws.
class LaidOutGlyphRuns {
public:
    LaidOutGlyphRuns() = default;
    // The runs of every line that `document`'s layout has placed. Its layout must have been made with the
    // shaped text kept (`QTextLayout::setCacheEnabled`), or taking the runs shapes every line again.
    static LaidOutGlyphRuns fromDocument(const QTextDocument& document);

    // Whether every run's font can be found again from its description in another thread; a run in a
    // font the description does not find (a fallback face the system picked) draws only in the thread
    // that took the runs.
    bool portable() const { return m_portable; }
    // Forgets the fonts the runs were shaped in, so that every drawing, in any thread, finds its fonts
    // from their descriptions: for runs taken in a thread that may be gone when they are drawn. Call it
    // in the thread that took the runs, and only on portable runs.
    void releaseTakenFonts();

    // Adds `other`'s blocks after this one's, where they stand: for a script laid out a stretch at a time
    // in this thread. Fonts of one face are kept once.
    void append(const LaidOutGlyphRuns& other);
    // One line of text per block, line and run, with its font named by its description: two sets of runs
    // that draw alike have the same description, and a difference reads at a glance.
    QStringList description() const;

    // Draws the lines that the document layout's own drawing draws for `clip` (document coordinates; every
    // line when not valid), each run in its format's brush or, where it has none, the painter's pen; and
    // tells `texts`, when given, each glyph drawn and the text of those beyond the Basic Multilingual Plane.
    void draw(QPainter& painter, const QRectF& clip, PdfGlyphTexts* texts = nullptr) const;
    // The same, each run without a brush in `pen`, leaving the painter in the pen of the last run drawn
    // rather than the one it had: for sets of runs drawn one after another as one set.
    void drawRuns(QPainter& painter, const QRectF& clip, const QPen& pen, PdfGlyphTexts* texts = nullptr) const;
    // False where draw() draws nothing for `clip`: runs that end above it or start below it. A view kept in
    // many sets of runs skips with it those a page does not meet.
    bool meets(const QRectF& clip) const;

private:
    friend class FixedPitchParagraphs; // adds the blocks it lays out itself

    struct Run {
        int font = 0; // in m_fonts
        QBrush brush; // Qt::NoBrush: the painter's pen
        QList<quint32> glyphs;
        QList<QPointF> positions; // of the glyphs, from the run's first glyph
        QPointF origin;           // of the first glyph, relative to the block's layout
        double width = 0;         // the run's advance, without the line's trailing spaces
        QTextCharFormat::UnderlineStyle underline = QTextCharFormat::NoUnderline;
        QColor decorationColor; // not valid: the run's pen
        bool overline = false;
        bool strikeOut = false;
        QList<PdfGlyphTexts::GlyphText> texts; // of the glyphs that draw characters beyond the BMP
    };
    struct Line {
        qsizetype firstRun = 0;
        qsizetype endRun = 0;
        int top = 0;    // in 1/64 point from the layout's top, as the text engine keeps it
        int height = 0; // ascent and descent, the same
    };
    struct Block {
        QPointF position; // of its layout
        double bottom = 0;
        qsizetype firstLine = 0;
        qsizetype endLine = 0;
    };
    struct Font {
        QFont description;
        QRawFont taken; // the font the runs were shaped in, for the thread that took them
    };

    int fontFor(const QRawFont& raw, const QTextCharFormat& format);
    QRawFont rawFont(int font) const;
    void drawDecorations(QPainter& painter, const QPointF& origin, const Line& line, const QList<QRawFont>& fonts,
                         const QPen& pen) const;

    QList<Block> m_blocks;
    QList<Line> m_lines;
    QList<Run> m_runs;
    QList<Font> m_fonts;
    Qt::HANDLE m_thread = nullptr;
    bool m_portable = true;
};
