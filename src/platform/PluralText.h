#pragma once

#include <QString>
#include <QtGlobal>

// Counts read as English reads them ("1 page", "2 pages"). Qt picks a plural form only through a translation
// with numerus forms, so the English forms ship as one embedded translation that both the application and the
// test programs install at start. Without it a count would read "1 page(s)".
namespace PluralText {

// The context every counted text is looked up in.
inline constexpr char context[] = "PluralText";

// Installs the embedded English plural forms on the running application; later calls do nothing.
// Returns false when the translation could not be loaded.
bool installEnglishPlurals();

// `source` holds "%n" once and its noun as "page(s)": "%n page(s)" reads "1 page", "0 pages", "12 pages".
// A count past what Qt's plural lookup takes (an int) is shown capped.
QString count(const char* source, qint64 n);

} // namespace PluralText
