/*
 * Maps views to text and back; a new view needs a case in both functions, as rawValue() would
 * write it as "script".
 */
#include "shared_relay/presence/NativePresence.h"

using namespace Qt::StringLiterals;

QString NativePresence::rawValue(View view)
{
    return view == View::beatBoard ? u"beat-board"_s : u"script"_s;
}

std::optional<NativePresence::View> NativePresence::viewFromRawValue(const QString& raw)
{
    if (raw == u"script"_s)
        return View::script;
    if (raw == u"beat-board"_s)
        return View::beatBoard;
    return std::nullopt;
}
