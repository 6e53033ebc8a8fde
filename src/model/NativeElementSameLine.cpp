#include "model/NativeElementSameLine.h"

#include "model/ScreenplayElement.h"

namespace NativeElementEdits {

bool sameLine(const ScreenplayElement& a, const ScreenplayElement& b)
{
    // Elements that share their storage are the same; element equality compares every field by units.
    return a.sharesStorageWith(b) || a == b;
}

} // namespace NativeElementEdits
