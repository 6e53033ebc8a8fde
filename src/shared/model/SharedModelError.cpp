/*
 * Turns a failure into one line of text by visiting the variant with one overload for each
 * alternative; an alternative that no overload accepts does not compile.
 */
#include "shared/model/SharedModelError.h"

QString sharedModelErrorText(const SharedModelError& error)
{
    struct Describe {
        QString operator()(const NativeSharedScriptModelError& e) const
        {
            // Indexed by the integer value of Kind, so the names must keep the enum's order:
            // NoRoot is 3 and gives "noRoot".
            static const char* const names[] = {"notAScript", "beatWithoutId", "beatsShareAnId",   "noRoot",
                                                "notAnEmail", "noUserId",      "membershipNotAMap"};
            QString text = QString::fromLatin1(names[int(e.kind)]);
            return e.part.isEmpty() ? text : text + u' ' + e.part;
        }
        QString operator()(const SharedAutomergeError& e) const
        {
            // Also indexed by the kind's integer value; a kind added to that enum needs its name
            // at the same position.
            static const char* const names[] = {"textEncoding",    "emptyDocument",  "unknownHeads",
                                                "malformedChange", "editNotApplied", "library"};
            QString text = QString::fromLatin1(names[int(e.kind)]);
            return e.library ? text + u' ' + e.library->message : text;
        }
        QString operator()(const NativeElementEditsError&) const { return QStringLiteral("currentWithPlacement"); }
        QString operator()(const AutomergeError& e) const { return QStringLiteral("Automerge: ") + e.message; }
        QString operator()(const JsonError& e) const { return e.text(); }
    };
    return std::visit(Describe{}, error);
}
