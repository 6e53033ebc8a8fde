#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

#include <array>

class QPalette;
struct NativeSharedMember;

// The eight collaborator colours, light and dark shades of the same hues, given by position among the
// joined members of a script.
namespace NativeCollaboratorColors {

extern const std::array<const char*, 8> light;
extern const std::array<const char*, 8> dark;

// Joined members in order, invitations skipped; a repeated user keeps the first colour but still counts.
QHash<QString, QColor> colors(const QList<NativeSharedMember>& members, bool dark);
// "#" and six hexadecimal digits, either case.
QColor color(const QString& hex);
bool isDark(const QPalette& palette);

} // namespace NativeCollaboratorColors
