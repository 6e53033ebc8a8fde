#pragma once

#include "model/ScreenplayElementType.h"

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
// The type the paragraph's stored text names: Other when it names none or the paragraph has none.
ElementType elementType(const QTextBlock& block);
// The type as the paragraph stores it, the text of an Other included; empty when it has none.
QString elementTypeName(const QTextBlock& block);
// True only when the property is present and the Boolean true.
bool pageBreakBefore(const QTextBlock& block);
bool pageBreakBefore(const QTextBlockFormat& format);

void setElementId(QTextBlockFormat& format, qint64 id);
// The type is kept as the element stores it, so that an Other's text goes through edits unchanged.
void setElementType(QTextBlockFormat& format, const QString& typeName);
void setElementType(QTextBlockFormat& format, ElementType type);
void setPageBreakBefore(QTextBlockFormat& format, bool pageBreak);

} // namespace ScreenplayParagraph
