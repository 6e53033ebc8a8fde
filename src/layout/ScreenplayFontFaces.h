#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The four faces of the screenplay font, "Courier Prime". Some packagings of it label every face
// "Regular" with one weight, so that the system cannot tell them apart: bold text comes out in the
// regular face made heavier by the renderer and plain text may come out in an italic face. When the
// system offers the family without a bold and an italic style, the faces are loaded from the font
// folder and registered with the weight and style their file names state.
namespace ScreenplayFontFaces {

inline constexpr auto family = "Courier Prime";

// Registers the faces once per process when the system's family needs it; later calls do nothing.
// Answers whether the family can be used with its bold and italic faces.
bool ensureRegistered();

// The folders searched for the face files (the system's font folders for "courier-prime").
QStringList searchFolders();

// The bytes of an OpenType font with its names, weight and style flags set to the given face; the
// glyphs are not touched. Empty when the bytes are not an OpenType font this can read.
QByteArray relabeled(const QByteArray& font, bool bold, bool italic);

} // namespace ScreenplayFontFaces
