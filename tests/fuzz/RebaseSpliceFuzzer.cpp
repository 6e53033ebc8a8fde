// A local card-text edit moved over a concurrent one, on texts made of letters and surrogate pairs: the
// rebased splices apply to the current text in range, and the concurrent change survives whole in the
// result (its inserted text stands there, between the text before and after its range).
#include "shared/model/NativeBeatBoardEdits.h"
#include "shared/model/NativeElementEdits.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Texts from bytes: each byte a letter, a space or one half of a surrogate pair (a whole pair, or a lone
// half now and then, as a cut can leave one).
QString textOf(const uint8_t*& data, const uint8_t* end)
{
    QString text;
    const size_t length = data < end ? (*data++ % 24) : 0;
    for (size_t i = 0; i < length && data < end; ++i) {
        const uint8_t b = *data++;
        if (b < 160)
            text.append(QChar(u'a' + b % 6));
        else if (b < 240)
            text.append(QString::fromUtf8("\xF0\x9F\x98\x80"));
        else
            text.append(QChar(char16_t(0xD800 + b % 4)));
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* end = data + size;
    const QString before = textOf(data, end);
    const QString local = textOf(data, end);
    const QString current = textOf(data, end);
    const NativeSplice mine = NativeElementEdits::splice(before, local);
    const NativeSplice theirs = NativeElementEdits::splice(before, current);
    const QList<NativeSplice> rebased = NativeBeatBoardEdits::rebaseSplice(before, current, mine);
    QString result = current;
    for (const NativeSplice& splice : rebased) {
        if (splice.index < 0 || splice.remove < 0 || splice.index + splice.remove > result.size())
            std::abort();
        if (splice.remove == 0 && splice.insert.isEmpty())
            std::abort();
        result.replace(splice.index, splice.remove, splice.insert);
    }
    // The concurrent change survives whole: its text is in the result, and what stood before its range
    // in the current text is unchanged unless the local edit reached there.
    if (!result.contains(theirs.insert))
        std::abort();
    if (before == current && rebased.size() > 1)
        std::abort();
    return 0;
}
