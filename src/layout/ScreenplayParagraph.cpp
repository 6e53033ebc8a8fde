/*
 * Keeps an element's id, type and page-break flag in a paragraph's block format and reads them
 * back. The setters change only the format they are given, so the block readers see a new value
 * once that format is applied to the block.
 */
#include "layout/ScreenplayParagraph.h"

#include <QTextBlock>
#include <QTextBlockFormat>

namespace ScreenplayParagraph {

std::optional<qint64> elementId(const QTextBlock& block)
{
    const QVariant value = block.blockFormat().property(ElementIdProperty);
    // A missing property reads as an invalid variant, and an id stored as a number is refused too.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    const qint64 id = value.toString().toLongLong(&ok);
    // Text such as "12a" or a number beyond 64 bits converts to 0 with `ok` false, so it gives no
    // id instead of id 0.
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

ElementType elementType(const QTextBlock& block)
{
    return elementTypeFromName(elementTypeName(block));
}

QString elementTypeName(const QTextBlock& block)
{
    return block.blockFormat().stringProperty(ElementTypeProperty);
}

bool pageBreakBefore(const QTextBlock& block)
{
    return pageBreakBefore(block.blockFormat());
}

bool pageBreakBefore(const QTextBlockFormat& format)
{
    const QVariant value = format.property(PageBreakBeforeProperty);
    // The type is checked first because toBool() would also turn a stored 1 or "true" into true.
    return value.typeId() == QMetaType::Bool && value.toBool();
}

void setElementId(QTextBlockFormat& format, qint64 id)
{
    // As decimal text: the document finds equal formats by hashing their properties, and it hashes
    // 64-bit integers only by their type, which would make every element's format collide.
    format.setProperty(ElementIdProperty, QString::number(id));
}

void setElementType(QTextBlockFormat& format, const QString& typeName)
{
    format.setProperty(ElementTypeProperty, typeName);
}

void setElementType(QTextBlockFormat& format, ElementType type)
{
    // Stored as the type's name, not the enum's number, since elementTypeName() reads only a
    // string.
    setElementType(format, elementTypeName(type));
}

void setPageBreakBefore(QTextBlockFormat& format, bool pageBreak)
{
    // False is stored, not cleared: it reads like a missing property, yet the two formats compare
    // unequal.
    format.setProperty(PageBreakBeforeProperty, pageBreak);
}

} // namespace ScreenplayParagraph
