#pragma once

#include <QFont>
#include <QString>

namespace TwoLineText {

// `text` laid out at `width`, cut at the end of its second line with an ellipsis; as it is when it fits or
// when there is no width yet.
QString cut(const QString& text, const QFont& font, int width);

} // namespace TwoLineText
