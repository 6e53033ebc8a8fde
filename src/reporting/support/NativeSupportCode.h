#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Support codes: the service's name for one request, shown to the writer and carried by the support
// log, the diagnostics report and crash reports. A code is five characters, a hyphen and five more,
// all from the Crockford base-32 alphabet ("0123456789ABCDEFGHJKMNPQRSTVWXYZ").
namespace NativeSupportCode {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// The code unchanged when it is valid, else nothing. No normalisation: lower case, the look-alikes
// I, L, O and U, and surrounding white space all make a code invalid.
std::optional<QString> validated(const std::optional<QString>& code);

// The code of a service answer: a valid "X-Request-Id" header (name compared without case), else a
// valid "supportCode" text in a JSON object body, else nothing. `headers` is absent when there was
// no HTTP answer; pass a reply's rawHeaderPairs(). An invalid header falls through to the body.
std::optional<QString> from(const std::optional<HeaderList>& headers, const std::optional<QByteArray>& body);

} // namespace NativeSupportCode
