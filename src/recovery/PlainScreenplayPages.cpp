/*
 * Breaks all elements into lines once, in the constructor, and gives each line a page and a place
 * on it. Drawing then only picks the lines of the pages that the asked area touches and shifts
 * them down to their page. The layouts hold the text and its horizontal places, while the line
 * records hold the vertical ones, so one element can run over several pages.
 */
#include "recovery/PlainScreenplayPages.h"

#include "layout/ScreenplayFormatting.h"
#include "layout/ScreenplayPagination.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace {

constexpr double pointsPerInch = 72;
constexpr double textLeft = 108;
constexpr double textTop = 72;
constexpr double lineHeight = 12;
// 54 lines of 12 points fill 648 points, from 72 down to 720.
constexpr int linesPerPage = 54;

QFont screenplayFont()
{
    // The distribution labels every face of "Courier Prime" regular, so the system may hand out the italic
    // one; the "Code" family of the same design has its faces labelled and the same 10 characters an inch.
    QFont font;
    font.setFamilies({QStringLiteral("Courier Prime Code"), QStringLiteral("Courier Prime")});
    font.setStyleHint(QFont::TypeWriter);
    font.setItalic(false);
    font.setPixelSize(12); // the drawing's unit is the point
    return font;
}

bool isUpperCaseKind(const QString& type)
{
    return type == u"scene" || type == u"character" || type == u"transition";
}

} // namespace

PlainScreenplayPages::PlainScreenplayPages(const QList<ScreenplayElement>& elements)
    : m_elements(elements)
{
    const QFont font = screenplayFont();
    int page = 0;
    int line = 0; // lines used on the page
    for (const ScreenplayElement& element : elements) {
        const ScreenplayFormatting::ElementMetrics metrics = ScreenplayFormatting::metrics(element.type());
        // Elements and metrics give inches: an indent of 1.5 becomes 108 points, counted from the
        // text column's left edge.
        const double indent = element.indentLeft().value_or(metrics.indentLeft) * pointsPerInch;
        const double width = std::max(1.0, element.elementWidth().value_or(metrics.width) * pointsPerInch);
        const double firstIndent = element.firstLineIndent().value_or(metrics.firstLineIndent) * pointsPerInch;

        // On a page with no lines yet the break is already met; another would leave an empty page.
        if (element.pageBreakBefore().value_or(false) && line > 0) {
            ++page;
            line = 0;
        }
        if (line > 0)
            line += metrics.spaceBefore;

        QString text = element.text();
        // Only the laid-out text changes; `elements()` still answers the text as it was given.
        if (isUpperCaseKind(element.type()))
            text = text.toUpper();
        auto layout = std::make_shared<QTextLayout>(text, font);
        QTextOption option(metrics.alignment);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->beginLayout();
        for (bool first = true;; first = false) {
            QTextLine textLine = layout->createLine();
            if (!textLine.isValid())
                break;
            const double x = first ? firstIndent : 0;
            textLine.setLineWidth(std::max(1.0, width - x));
            // Every line sits at height 0 in its layout, because its height on the page comes from
            // the origin stored below.
            textLine.setPosition(QPointF(x, 0));
            if (line >= linesPerPage) {
                ++page;
                line = 0;
            }
            // The layout is appended only after this loop, so the present size of the list is the
            // index it will get. The fourth line of a page, without indent, starts at (108, 72 + 3
            // × 12) = (108, 108).
            m_lines.append({int(m_layouts.size()), textLine.lineNumber(), page,
                            QPointF(textLeft + indent, textTop + line * lineHeight)});
            ++line;
        }
        layout->endLayout();
        m_layouts.append(std::move(layout));
    }
    // The larger count wins, so pages after the last laid-out line are drawn as blank paper.
    m_pageCount = std::max({page + 1, ScreenplayPagination::pageCount(elements), 1});
}

PlainScreenplayPages::~PlainScreenplayPages() = default;

std::unique_ptr<ScreenplayPageDrawing> PlainScreenplayPages::make(const QList<ScreenplayElement>& elements)
{
    return std::make_unique<PlainScreenplayPages>(elements);
}

void PlainScreenplayPages::draw(QPainter& painter, const QRectF& area) const
{
    const double stride = pageHeight + pageGap;
    // An area beyond the last page leaves `first` above `last`, and nothing is drawn.
    const int first = std::max(0, int(area.top() / stride));
    const int last = std::min(m_pageCount - 1, int(area.bottom() / stride));
    painter.save();
    painter.setPen(Qt::black);
    for (int page = first; page <= last; ++page)
        painter.fillRect(QRectF(0, page * stride, pageWidth, pageHeight), Qt::white);
    for (const Line& line : m_lines) {
        if (line.page < first || line.page > last)
            continue;
        // Drawing a line adds its own position to the origin, which is how the first-line indent
        // gets in.
        m_layouts[line.layout]->lineAt(line.line).draw(&painter, line.origin + QPointF(0, line.page * stride));
    }
    painter.restore();
}
