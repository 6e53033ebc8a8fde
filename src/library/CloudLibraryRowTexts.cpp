/*
 * Maps what this computer can read of a cloud script to the symbols and texts of its row. Each
 * function chooses by the content kind and keeps no state. CloudLibraryRowLabel holds the same
 * mapping in functions of its own, so a text changed here must be changed there too for the two to
 * stay alike.
 */
#include "library/CloudLibraryRowTexts.h"

#include "platform/PluralText.h"

using Kind = CloudLibraryRow::Content::Kind;

QString CloudLibraryRowTexts::symbol(Kind kind)
{
    // A newer client's row is not locked: its copy here opens.
    return kind == Kind::readable || kind == Kind::needsUpdate ? QStringLiteral("doc.text")
                                                               : QStringLiteral("lock.doc");
}

QString CloudLibraryRowTexts::firstLine(const CloudLibraryRow::Content& content)
{
    switch (content.kind) {
    case Kind::readable:
        return content.title;
    case Kind::unreadable:
        return QStringLiteral("Can't be opened");
    case Kind::needsUpdate:
        return content.title.isEmpty() ? QStringLiteral("Untitled") : content.title;
    case Kind::locked:
        // Leaves the switch to share the return below, which also answers for a value outside the
        // enum.
        break;
    }
    return QStringLiteral("Locked");
}

QString CloudLibraryRowTexts::secondLine(const CloudLibraryRow::Content& content)
{
    switch (content.kind) {
    case Kind::readable:
        // Pages first: "12 pages, 3400 words", each count in its own plural form.
        return PluralText::count("%n page(s)", content.pages) + u", " + PluralText::count("%n word(s)", content.words);
    case Kind::locked:
        return QStringLiteral("Unlock to see this script");
    case Kind::unreadable:
        return QStringLiteral("This copy wasn't encrypted with your current key");
    case Kind::needsUpdate:
        // Its copy on this computer opens; only syncing waits for the update.
        return QStringLiteral("Update Quirewell to sync");
    }
    return {};
}

// Belongs beside secondLine() for the same row: a locked script, for example, pairs "lock" with
// "Unlock to see this script".
QString CloudLibraryRowTexts::secondLineSymbol(Kind kind)
{
    switch (kind) {
    case Kind::readable:
        return QStringLiteral("icloud");
    case Kind::locked:
        return QStringLiteral("lock");
    case Kind::unreadable:
        return QStringLiteral("exclamationmark.triangle");
    case Kind::needsUpdate:
        return QStringLiteral("arrow.down.circle");
    }
    return {};
}
