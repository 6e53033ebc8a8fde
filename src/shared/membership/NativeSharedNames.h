#pragma once

#include <QString>

// What the service lists about a person (a display name that may be blank, and an e-mail address) turned
// into the names shown for them. Pure; callable from any thread.
namespace NativeSharedNames {

// The trimmed name, else the e-mail's local part (the text before its first "@").
QString personName(const QString& name, const QString& email);

// The name put inside questions and notices: as personName, but a name that looks like a link is never
// shown (the local part stands in), and at most 60 Unicode scalars, a longer one cut to 59 and "…" added.
QString questionName(const QString& name, const QString& email);

// One or two upper-case letters: the first scalar of each of the first two words; "?" for no word.
QString initials(const QString& text);

} // namespace NativeSharedNames
