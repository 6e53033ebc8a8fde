#include "layout/ScreenplayParagraph.h"

#include <QTextBlock>
#include <QTextBlockFormat>

namespace ScreenplayParagraph {

std::optional<qint64> elementId(const QTextBlock& block)
{
    const QVariant value = block.blockFormat().property(ElementIdProperty);
    if (value.typeId() != QMetaType::LongLong)
        return std::nullopt;
    return value.toLongLong();
}

QString elementType(const QTextBlock& block)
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
    return value.typeId() == QMetaType::Bool && value.toBool();
}

void setElementId(QTextBlockFormat& format, qint64 id)
{
    format.setProperty(ElementIdProperty, QVariant::fromValue<qint64>(id));
}

void setElementType(QTextBlockFormat& format, const QString& type)
{
    format.setProperty(ElementTypeProperty, type);
}

void setPageBreakBefore(QTextBlockFormat& format, bool pageBreak)
{
    format.setProperty(PageBreakBeforeProperty, pageBreak);
}

} // namespace ScreenplayParagraph
