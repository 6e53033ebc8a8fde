/*
 * Converts between an anchor inside one element and a range in the whole text by walking the
 * elements and adding up their lengths, plus one unit for each separator. Both directions must
 * count alike.
 */
#include "model/ScreenplayScriptNoteAnchoring.h"

#include "model/ScreenplayElement.h"
#include "model/ScreenplayScriptNote.h"

#include <algorithm>

namespace ScreenplayScriptNoteAnchoring {

ScriptTextRange globalRange(const ScreenplayScriptNote& note, const QList<ScreenplayElement>& elements)
{
    qint64 p = 0;
    for (const ScreenplayElement& element : elements) {
        const qint64 n = element.text().size();
        if (element.id() == note.elementId()) {
            const qint64 offset = std::clamp<qint64>(note.offset(), 0, n);
            const qint64 length = std::min(n - offset, std::max<qint64>(note.length(), 0));
            return {p + offset, length};
        }
        p += n + 1;
    }
    // The last step added a separator that is not there. Texts "AB" and "CDE" leave `p` at 7, and
    // the whole text ends at 6. With no elements the result is 0.
    return {std::max<qint64>(p - 1, 0), 0};
}

ScreenplayScriptNote note(const ScreenplayScriptNote& note, ScriptTextRange range,
                          const QList<ScreenplayElement>& elements)
{
    if (elements.isEmpty())
        return note;
    ScreenplayScriptNote result = note;
    qint64 p = 0;
    for (const ScreenplayElement& element : elements) {
        const qint64 n = element.text().size();
        const qint64 e = p + n;
        // The first element whose end reaches the start wins. With "AB" and "CDE", location 2
        // gives offset 2 in "AB", with length 0.
        if (e >= range.location) {
            const qint64 offset = std::clamp<qint64>(range.location - p, 0, n);
            result.setElementId(element.id());
            result.setOffset(offset);
            result.setLength(std::min(n - offset, std::max<qint64>(range.length, 0)));
            return result;
        }
        p = e + 1;
    }
    const ScreenplayElement& last = elements.last();
    result.setElementId(last.id());
    result.setOffset(last.text().size());
    result.setLength(0);
    return result;
}

} // namespace ScreenplayScriptNoteAnchoring
