#pragma once

#include <QByteArray>
#include <QString>

struct QuirewellDocumentModel;

// Writes a script as Fountain: the title page, one paragraph per element (a character with the
// parentheticals and dialogue of its side under it form one), page breaks, and the script's notes in a
// final comment block. Each kind of element has a fixed form, with a forcing marker where the element
// rules would read another kind; reading the file back keeps every word, not always every element's kind.
// Stateless; may run on any thread.
namespace NativeFountainWriter {

QString text(const QuirewellDocumentModel& model);
// The text as UTF-8, as files are written.
QByteArray data(const QuirewellDocumentModel& model);

} // namespace NativeFountainWriter
