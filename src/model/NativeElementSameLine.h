#pragma once

class ScreenplayElement;

// One answer for the editor and the shared script to "did this line change?".
namespace NativeElementEdits {

// Equal in every field, with texts, types, scene numbers, dual-dialogue sides and unrecognised keys the
// same unit for unit.
bool sameLine(const ScreenplayElement& a, const ScreenplayElement& b);

} // namespace NativeElementEdits
