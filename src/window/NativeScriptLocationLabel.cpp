#include "window/NativeScriptLocationLabel.h"

#include "platform/PlatformWords.h"

#include <QPalette>

NativeScriptLocationLabel::Content NativeScriptLocationLabel::content(NativeScriptStorage storage)
{
    if (storage == NativeScriptStorage::Cloud)
        return {QStringLiteral("Quirewell Cloud"), QStringLiteral("icloud"), QStringLiteral("Saved in Quirewell Cloud")};
    return {withPlatformWords(QStringLiteral("This Mac")), QStringLiteral("laptopcomputer"),
            withPlatformWords(QStringLiteral("A file on this Mac"))};
}

NativeScriptLocationLabel::NativeScriptLocationLabel(NativeScriptStorage storage, QWidget* parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("scriptLocation"));
    setTextFormat(Qt::PlainText);
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    setFont(caption);
    setForegroundRole(QPalette::PlaceholderText); // the secondary style
    setStorage(storage);
}

void NativeScriptLocationLabel::setStorage(NativeScriptStorage storage)
{
    const Content shown = content(storage);
    setText(shown.title);
    setToolTip(shown.toolTip);
    setProperty("symbol", shown.symbol);
}
