/*
 * Maps the outcome of a folder operation to the sentence the writer reads; only `failed` brings
 * its own wording, the other failures have fixed ones.
 */
#include "cloud/library/CloudFolderChange.h"

using namespace Qt::StringLiterals;

std::optional<QString> CloudFolderChange::message() const
{
    switch (kind) {
    case Kind::created:
    case Kind::done:
        return std::nullopt;
    case Kind::failed:
        return text;
    case Kind::invalidName:
        return u"Give the folder a name."_s;
    case Kind::duplicate:
        return u"A folder with that name already exists."_s;
    case Kind::locked:
        return u"Unlock your scripts on this computer to change folders."_s;
    case Kind::signedOut:
        return u"Sign in to change folders."_s;
    case Kind::gone:
        return u"That folder is gone. It may have been deleted on another device."_s;
    }
    // Reached only when `kind` holds a value outside the enumerators.
    return std::nullopt;
}
