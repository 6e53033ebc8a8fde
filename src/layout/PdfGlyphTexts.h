#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QString>

#include <utility>

class QTextLine;

// The text of glyphs that the PDF writer's text maps leave out. Qt's PDF writer maps each glyph it embeds
// to the first character of the Basic Multilingual Plane its font draws with it, so a glyph drawn only for
// a character beyond that plane (an emoji, a historic script) reaches the file without any text: a reader
// copies, finds and imports nothing there, and the words around it fall apart. While pages are drawn onto
// one writer, the drawing tells this every glyph it draws, face by face and in order (the order in which
// the writer numbers a face's glyphs in the file), with the text of the glyphs that draw such characters;
// the PDF that writer made then gets those texts into its fonts' maps.
class PdfGlyphTexts {
public:
    struct GlyphText {
        quint32 glyph = 0;
        QString text; // the characters the glyph draws
    };
    using FontGlyphText = std::pair<QRawFont, GlyphText>;

    // Whether the text holds a character beyond the Basic Multilingual Plane.
    static bool beyondBmp(QStringView text);
    // The glyphs that draw characters beyond the plane in [from, to) of the laid-out text of `line`, each
    // with its font and its text: a whole character cluster (an emoji with its modifiers) where one glyph
    // draws it, else each such character drawn by a glyph of its own.
    static QList<FontGlyphText> ofLine(const QTextLine& line, const QString& text, int from, int to);
    // Of those, the ones drawn in `font`.
    static QList<GlyphText> inFont(const QList<FontGlyphText>& texts, const QRawFont& font);

    // The glyphs of `font` drawn next, in the order drawn, and the text of those it knows.
    void drew(const QRawFont& font, const QList<quint32>& glyphs, const QList<GlyphText>& texts);
    bool hasTexts() const { return m_hasTexts; }

    // The PDF the writer made of the drawing, with the texts in the text maps of the fonts they belong
    // to; the PDF as it was where it cannot be read. A font whose glyph count in the file is not the count
    // drawn keeps its map as it was, and so does a glyph the map already gives a text.
    QByteArray addedTo(const QByteArray& pdf) const;

private:
    struct Face {
        QList<quint32> glyphs{0};          // in the order of first drawing; the writer's glyph 0 first
        QHash<quint32, qsizetype> numbers; // glyph: its place in `glyphs`, the number it has in the file
        QHash<quint32, QString> texts;     // glyph: the text it draws
    };

    Face& face(const QRawFont& font);

    QList<std::pair<QRawFont, QByteArray>> m_names; // fonts seen, with their PostScript names
    QHash<QByteArray, Face> m_faces;                // by PostScript name, as the file names its fonts
    bool m_hasTexts = false;
};
