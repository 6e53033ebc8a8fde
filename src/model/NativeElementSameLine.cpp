#include "model/NativeElementSameLine.h"

#include "model/ScreenplayElement.h"
#include "model/ScreenplayElementLines.h"

namespace NativeElementEdits {

bool sameLine(const ScreenplayElement& a, const ScreenplayElement& b)
{
    // Element equality takes canonically equivalent texts as equal; a changed line must not.
    return ::sameLine(a, b);
}

} // namespace NativeElementEdits
