#pragma once

#include <QString>
#include <QTextFormat>

#include <optional>

class QTextBlock;
class QTextBlockFormat;

// What a paragraph of screenplay text knows of its element: the element's id and type, and whether the
// paragraph must start a new page. Kept as properties of the block format, so that they travel with
// the paragraph through edits, undo and copies, and a change of the page break reaches the layout as
// a change of the document.
namespace ScreenplayParagraph {

enum Property {
    ElementIdProperty = QTextFormat::UserProperty + 0x5100,
    ElementTypeProperty,
    PageBreakBeforeProperty,
};

std::optional<qint64> elementId(const QTextBlock& block);
QString elementType(const QTextBlock& block);
// True only when the property is present and the Boolean true.
bool pageBreakBefore(const QTextBlock& block);
bool pageBreakBefore(const QTextBlockFormat& format);

void setElementId(QTextBlockFormat& format, qint64 id);
void setElementType(QTextBlockFormat& format, const QString& type);
void setPageBreakBefore(QTextBlockFormat& format, bool pageBreak);

} // namespace ScreenplayParagraph
