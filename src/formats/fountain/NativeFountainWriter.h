#pragma once

#include <QByteArray>
#include <QString>

struct QuirewellDocumentModel;

// Writes a script as Fountain: the title page, one paragraph per element (a character with the
// parentheticals and dialogue under it form one), page breaks, and the script's notes in a final comment
// block. Markers are added wherever the element rules would read a paragraph as another kind, so that
// the file reads back into the same script. Stateless; may run on any thread.
namespace NativeFountainWriter {

QString text(const QuirewellDocumentModel& model);
// The text as UTF-8, as files are written.
QByteArray data(const QuirewellDocumentModel& model);

} // namespace NativeFountainWriter
