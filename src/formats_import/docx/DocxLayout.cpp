// A Word document as layout pages: each body paragraph with text becomes one item placed by the page
// margin, its indents and its leading tabs and spaces, 24 points below the one before it, on synthetic
// pages that break where the document forces a page break.
#include "formats_import/docx/DocxLayout.h"

#include "formats/FormatsLogging.h"
#include "formats_import/docx/DocxXml.h"
#include "formats_import/docx/ZipArchive.h"
#include "formats/fountain/FountainText.h"
#include "platform/IcuRegex.h"
#include "platform/TextCase.h"

#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace NativeScreenplayFileImport {

namespace {

// One style as the styles part gives it, or a whole chain flattened by resolveStyle(). An unset
// field means the style says nothing, which differs from a stored 0: only an unset one is looked
// up further along the chain. Indents are in points.
struct ParagraphStyle {
    std::optional<QString> basedOn;
    std::optional<QString> name;
    std::optional<double> left;
    std::optional<double> hanging;
    std::optional<double> firstLine;
    std::optional<NativeLayoutImport::AlignWord> align;
};

using StyleTable = QHash<QString, ParagraphStyle>;

ImportError notAWordFile(const QString& detail)
{
    return {ImportError::Kind::NotAWordFile, detail};
}

// An attribute's number; an empty text reads as 0, one that is no number as the default.
double number(const std::optional<QString>& text, double fallback)
{
    if (!text)
        return fallback;
    QStringView trimmed = *text;
    while (!trimmed.isEmpty() && (trimmed.front() == u' ' || trimmed.front() == u'\t'))
        trimmed = trimmed.sliced(1);
    while (!trimmed.isEmpty() && (trimmed.back() == u' ' || trimmed.back() == u'\t'))
        trimmed.chop(1);
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    return ok && std::isfinite(value) ? value : fallback;
}

struct Indent {
    std::optional<double> left;
    std::optional<double> hanging;
    std::optional<double> firstLine;
};

Indent indent(const DocxElement* ind)
{
    if (!ind)
        return {};
    const auto read = [&](std::initializer_list<QLatin1StringView> names) -> std::optional<double> {
        for (const QLatin1StringView name : names) {
            // The first name present wins, so "w:left" goes before "w:start". The file counts in
            // twentieths of a point: "720" gives 36 points, half an inch. An attribute that is no
            // number gives 0, not unset, and so still overrides the style.
            if (const auto value = ind->attribute(name))
                return number(value, 0) * 0.05;
        }
        return std::nullopt;
    };
    return {read({"w:left"_L1, "w:start"_L1}), read({"w:hanging"_L1}), read({"w:firstLine"_L1})};
}

// Word's paragraph justification as the layout's alignment: "both" (justified) reads as left, "start" and
// "end" as left and right; any other value as none.
std::optional<NativeLayoutImport::AlignWord> alignment(const DocxElement* properties)
{
    const DocxElement* jc = properties ? properties->child(u"w:jc") : nullptr;
    const std::optional<QString> value = jc ? jc->attribute("w:val"_L1) : std::nullopt;
    if (!value)
        return std::nullopt;
    if (*value == u"center")
        return NativeLayoutImport::Align::Center;
    if (*value == u"right" || *value == u"end")
        return NativeLayoutImport::Align::Right;
    if (*value == u"left" || *value == u"start" || *value == u"both")
        return NativeLayoutImport::Align::Left;
    return std::nullopt;
}

std::optional<QString> childValue(const DocxElement& element, QStringView childName)
{
    const DocxElement* found = element.child(childName);
    return found ? found->attribute("w:val"_L1) : std::nullopt;
}

// Keeps the styles as written and leaves `basedOn` unfollowed, since a style may be listed before
// the one it builds on. Styles of another type or without an id are passed over; a repeated id
// replaces the earlier entry.
StyleTable readStyles(const DocxElement& root)
{
    StyleTable table;
    for (const DocxElement* style : root.children(u"w:style")) {
        const std::optional<QString> id = style->attribute("w:styleId"_L1);
        if (style->attribute("w:type"_L1) != u"paragraph" || !id)
            continue;
        const DocxElement* properties = style->child(u"w:pPr");
        const Indent ind = indent(properties ? properties->child(u"w:ind") : nullptr);
        table.insert(*id,
                     {childValue(*style, u"w:basedOn"), childValue(*style, u"w:name"), ind.left, ind.hanging,
                      ind.firstLine, alignment(properties)});
    }
    return table;
}

// Fills each field from the nearest style that sets it: if a style has left 144 and its base has
// left 72 and hanging 18, the result is left 144 and hanging 18. An absent or unknown id gives a
// style with nothing set.
ParagraphStyle resolveStyle(const StyleTable& table, const std::optional<QString>& id)
{
    ParagraphStyle flat;
    QSet<QString> visited;
    bool first = true;
    // `visited` ends the walk when styles are based on each other in a circle, which would
    // otherwise never stop.
    for (std::optional<QString> next = id; next && table.contains(*next) && !visited.contains(*next);) {
        visited.insert(*next);
        const ParagraphStyle& style = table[*next];
        // The name comes from the paragraph's own style alone, so a style hint is not inherited
        // from a base.
        if (first)
            flat.name = style.name;
        first = false;
        if (!flat.left)
            flat.left = style.left;
        if (!flat.hanging)
            flat.hanging = style.hanging;
        if (!flat.firstLine)
            flat.firstLine = style.firstLine;
        if (!flat.align)
            flat.align = style.align;
        next = style.basedOn;
    }
    return flat;
}

std::optional<QString> styleHint(const std::optional<QString>& name)
{
    // The order decides when a name fits several patterns: "character parenthetical" gives
    // parenthetical. "dialog" covers both spellings, and the word boundaries keep "transaction"
    // from reading as action.
    static const std::pair<IcuRegex, QString> hints[] = {
        {IcuRegex::builtIn(u"scene heading|slugline"_s), u"scene"_s},
        {IcuRegex::builtIn(u"parenthetical"_s), u"parenthetical"_s},
        {IcuRegex::builtIn(u"dialog"_s), u"dialogue"_s},
        {IcuRegex::builtIn(u"character"_s), u"character"_s},
        {IcuRegex::builtIn(u"transition"_s), u"transition"_s},
        {IcuRegex::builtIn(u"\\bshot\\b"_s), u"shot"_s},
        {IcuRegex::builtIn(u"\\baction\\b|description"_s), u"action"_s},
    };
    const QString lowered = TextCase::lower(name.value_or(QString()));
    for (const auto& [pattern, hint] : hints) {
        if (pattern.hasMatch(lowered).value_or(false))
            return hint;
    }
    return std::nullopt;
}

// The paragraph's text, and the page breaks after its last text.
void collectText(const DocxElement& element, QString& text, int& breaks)
{
    for (const DocxElement& child : element.elements) {
        if (child.name == u"w:t") {
            text += child.stringValue();
            // A break with text after it is forgotten, because the paragraph becomes a single item
            // that cannot be split over two pages. Text, break, text counts 0; text, break, break
            // counts 2.
            breaks = 0;
        } else if (child.name == u"w:tab") {
            text += u'\t';
        } else if (child.name == u"w:br") {
            if (child.attribute("w:type"_L1) == u"page")
                ++breaks;
            else
                text += u' ';
        } else if (child.name != u"w:pPr") {
            // Goes down into runs and other wrappers. "w:pPr" is left out because its tab stop
            // definitions are also named "w:tab" and would add tabs the text does not have.
            collectText(child, text, breaks);
        }
    }
}

// "w:pageBreakBefore" breaks unless its value turns it off.
bool breaksBefore(const DocxElement* properties)
{
    const DocxElement* flag = properties ? properties->child(u"w:pageBreakBefore") : nullptr;
    if (!flag)
        return false;
    const std::optional<QString> value = flag->attribute("w:val"_L1);
    return !value || (*value != u"0" && *value != u"false" && *value != u"off");
}

// Gathers the items page by page in document order. Positions stay provisional until takePages():
// the margin comes from the section, which follows the paragraphs in the body, and y depends on
// how many items the page ends up with.
class BodyReader {
public:
    explicit BodyReader(const StyleTable& styles)
        : m_styles(styles)
    {
        // Ensures there is a last page from the start, which paragraph() relies on when it calls
        // m_pages.last().
        m_pages.append(QList<NativeLayoutImport::Item>());
    }

    void paragraph(const DocxElement& p);
    void section(DocxElement sectPr) { m_section = std::move(sectPr); }
    // The pages read, handed over: the reader is spent.
    QList<NativeLayoutImport::Page> takePages();

private:
    struct Resolved {
        ParagraphStyle style;
        std::optional<QString> hint;
    };
    // A style's chain and hint, worked out once per style rather than once per paragraph.
    const Resolved& resolved(const std::optional<QString>& id);

    // Held by reference, so the table has to outlive the reader.
    const StyleTable& m_styles;
    QHash<QString, Resolved> m_resolved;
    // The result for paragraphs that name no style, which have no id to serve as a key in
    // `m_resolved`.
    std::optional<Resolved> m_unstyled;
    QList<QList<NativeLayoutImport::Item>> m_pages;
    std::optional<DocxElement> m_section;
};

// The reference points into the cache and holds only until a call inserts another id, so use it
// before the next call, as paragraph() does.
const BodyReader::Resolved& BodyReader::resolved(const std::optional<QString>& id)
{
    const auto resolve = [&] {
        ParagraphStyle style = resolveStyle(m_styles, id);
        std::optional<QString> hint = styleHint(style.name);
        return Resolved{std::move(style), std::move(hint)};
    };
    if (!id) {
        if (!m_unstyled)
            m_unstyled = resolve();
        return *m_unstyled;
    }
    auto found = m_resolved.find(*id);
    if (found == m_resolved.end())
        found = m_resolved.insert(*id, resolve());
    return *found;
}

void BodyReader::paragraph(const DocxElement& p)
{
    const DocxElement* properties = p.child(u"w:pPr");
    const Resolved& resolvedStyle = resolved(properties ? childValue(*properties, u"w:pStyle") : std::nullopt);
    const ParagraphStyle& style = resolvedStyle.style;
    const Indent direct = indent(properties ? properties->child(u"w:ind") : nullptr);
    // The paragraph's own value beats the style's, each indent for itself; an explicit 0 counts as
    // a value.
    const double left = direct.left.value_or(style.left.value_or(0));
    const double hanging = direct.hanging.value_or(style.hanging.value_or(0));
    const double firstLine = direct.firstLine.value_or(style.firstLine.value_or(0));
    std::optional<NativeLayoutImport::AlignWord> align = alignment(properties);
    if (!align)
        align = style.align;
    if (breaksBefore(properties) && !m_pages.last().isEmpty())
        m_pages.append(QList<NativeLayoutImport::Item>());

    QString raw;
    int breaks = 0;
    collectText(p, raw, breaks);
    // Leading white space counts as indent: a tab 36 points, a space 7.2, so two tabs and a space
    // add 79.2. It is measured on the raw text, before normalising.
    double leading = 0;
    for (const QChar c : raw) {
        if (c == u'\t')
            leading += 36.0;
        else if (c == u' ')
            leading += 7.2;
        else
            break;
    }
    const QString text = FountainText::normalizeWhitespace(raw);
    // x is still relative to the page margin and y a placeholder. With left 72, hanging 18 and one
    // leading tab, x is 72 + 0 - 18 + 36 = 90; ten characters give a width of 72.
    if (!text.isEmpty())
        m_pages.last().append(NativeLayoutImport::Item{text, left + firstLine - hanging + leading, 0, text.size() * 7.2,
                                                       align, resolvedStyle.hint});
    // Runs for a paragraph without text too, so one that holds just a page break still starts a
    // new page.
    for (int i = 0; i < breaks; ++i)
        m_pages.append(QList<NativeLayoutImport::Item>());
}

QList<NativeLayoutImport::Page> BodyReader::takePages()
{
    const DocxElement* pgSz = m_section ? m_section->child(u"w:pgSz") : nullptr;
    const DocxElement* pgMar = m_section ? m_section->child(u"w:pgMar") : nullptr;
    // Without a usable value the page is 12240 / 20 = 612 points wide and the left margin 2160 /
    // 20 = 108.
    const double width = number(pgSz ? pgSz->attribute("w:w"_L1) : std::nullopt, 12240) * 0.05;
    const double margin = number(pgMar ? pgMar->attribute("w:left"_L1) : std::nullopt, 2160) * 0.05;
    QList<NativeLayoutImport::Page> pages;
    for (QList<NativeLayoutImport::Item>& items : m_pages) {
        if (items.isEmpty())
            continue;
        // Ten items give a height of 14 * 24 = 336, the first y at 288 and the last at 72. The
        // last thus stays above the 54 points where the layout assembly looks for page numbers at
        // the foot, while the first lies in its band at the top. The size has to be read before
        // the items are moved.
        const double height = double(items.size() + 4) * 24.0;
        NativeLayoutImport::Page page{width, height, std::move(items)};
        for (qsizetype i = 0; i < page.items.size(); ++i) {
            page.items[i].x += margin;
            page.items[i].y = page.height - 24.0 * double(i + 2);
        }
        pages.append(std::move(page));
    }
    return pages;
}

// Paragraph starts in the part, nested ones and those outside the body included: an estimate that is
// never below the paragraphs the body reader meets.
qsizetype paragraphEstimate(const QByteArray& part)
{
    return part.count("<w:p>") + part.count("<w:p ") + part.count("<w:p/>");
}

} // namespace

std::expected<QList<NativeLayoutImport::Page>, ImportError> layoutFromDocx(const QByteArray& bytes,
                                                                           const Progress& progress)
{
    const std::optional<ZipArchive> archive = ZipArchive::open(bytes);
    if (!archive)
        return std::unexpected(notAWordFile(u"not a ZIP archive"_s));
    const std::optional<QByteArray> document = archive->file(u"word/document.xml"_s);
    if (!document)
        return std::unexpected(notAWordFile(u"no readable word/document.xml"_s));

    // Styles are optional: if the part is missing or unreadable, the table stays empty and
    // paragraphs keep just their direct formatting.
    StyleTable styles;
    if (const auto stylesPart = archive->file(u"word/styles.xml"_s)) {
        if (const auto root = DocxXml::readDocument(*stylesPart))
            styles = readStyles(*root);
    }

    // The body is read one child at a time, so that only one paragraph is held as a tree.
    QXmlStreamReader reader(*document);
    reader.setNamespaceProcessing(false);
    if (!reader.readNextStartElement())
        return std::unexpected(notAWordFile(u"no root element"_s));
    BodyReader body(styles);
    bool sawBody = false;
    // Rounded up and at least 1: 26 paragraphs give 2, none give 1.
    const int total = int(std::clamp<qsizetype>((paragraphEstimate(*document) + paragraphsPerProgressPage - 1)
                                                    / paragraphsPerProgressPage,
                                                1, std::numeric_limits<int>::max()));
    int paragraphs = 0;
    int reported = -1;
    const auto report = [&] {
        // Capped below the total: 50 paragraphs make a total of 2, yet after the last one `done`
        // stays at 1. `reported` starts at -1 so that the first call reports 0, and an unchanged
        // value is not sent again.
        const int done = std::min(paragraphs / paragraphsPerProgressPage, total - 1);
        if (progress && done != reported)
            progress(done, total);
        reported = done;
    };
    report();
    while (reader.readNextStartElement()) {
        // Only the first w:body is read. The depth passed counts the root as 1, its children as 2
        // and the body's children as 3, so the nesting limit applies as in
        // DocxXml::readDocument().
        if (sawBody || reader.qualifiedName() != u"w:body") {
            if (!DocxXml::skipElement(reader, 2))
                return std::unexpected(notAWordFile(u"the main document is not well formed"_s));
            continue;
        }
        sawBody = true;
        while (reader.readNextStartElement()) {
            const QString name = reader.qualifiedName().toString();
            if (name != u"w:p" && name != u"w:sectPr") {
                if (!DocxXml::skipElement(reader, 3))
                    return std::unexpected(notAWordFile(u"the main document is not well formed"_s));
                continue;
            }
            std::optional<DocxElement> element = DocxXml::readElement(reader, 3);
            if (!element)
                return std::unexpected(notAWordFile(u"the main document is not well formed"_s));
            if (name == u"w:p") {
                body.paragraph(*element);
                ++paragraphs;
                report();
            } else
                body.section(std::move(*element));
        }
    }
    // The loops above also stop at a syntax error. Reading on to the end brings out errors after
    // the body as well, so one test covers both.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError() || !sawBody) {
        qCInfo(lcFormats) << "Word document refused:" << reader.errorString();
        return std::unexpected(notAWordFile(sawBody ? reader.errorString() : u"no w:body"_s));
    }
    return body.takePages();
}

} // namespace NativeScreenplayFileImport
