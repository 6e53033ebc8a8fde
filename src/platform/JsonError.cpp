/*
 * Turns an error code into a complete translated sentence when the error is made, so the text is
 * fixed from then on. Reader codes supply a phrase that goes into one common sentence with the
 * byte offset, while writer codes choose a whole sentence.
 */
#include "platform/JsonError.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("JsonError", text);
}

// These phrases continue a sentence after a colon, hence no capital or full stop. A writer code
// passed here gets "unreadable data".
QString readingProblem(JsonError::Code code)
{
    switch (code) {
    case JsonError::Code::UnexpectedEnd:
        return tr("the data ends too early");
    case JsonError::Code::UnexpectedCharacter:
        return tr("unexpected character");
    case JsonError::Code::InvalidUtf8:
        return tr("text that is not valid UTF-8");
    case JsonError::Code::InvalidEscape:
        return tr("invalid escape sequence");
    case JsonError::Code::LoneSurrogate:
        return tr("unpaired surrogate escape");
    case JsonError::Code::ControlCharacter:
        return tr("control character inside a string");
    case JsonError::Code::InvalidNumber:
        return tr("malformed number");
    case JsonError::Code::NumberOutOfRange:
        return tr("number too large to hold");
    case JsonError::Code::TooDeep:
        return tr("nesting too deep");
    case JsonError::Code::TrailingData:
        return tr("unexpected data after the end");
    default:
        return tr("unreadable data");
    }
}

} // namespace

JsonError::JsonError(Code code, qsizetype offset, QString text)
    : m_code(code)
    , m_offset(offset)
    , m_text(std::move(text))
{}

JsonError JsonError::reading(Code code, qsizetype offset)
{
    // The first arg() fills %1 and the second %2: InvalidNumber at 12 gives "The data isn't valid
    // JSON: malformed number at byte 12."
    return JsonError(code, offset,
                     tr("The data isn't valid JSON: %1 at byte %2.").arg(readingProblem(code)).arg(offset));
}

JsonError JsonError::writing(Code code, const QString& detail)
{
    QString text;
    switch (code) {
    case Code::NonFiniteNumber:
        text = tr("A number that is infinite or not a number can't be written as JSON.");
        break;
    case Code::DuplicateKey:
        text = tr("The key “%1” was written twice in one JSON object.").arg(detail);
        break;
    case Code::NestingTooDeep:
        text = tr("The data is nested too deeply to be written as JSON.");
        break;
    // `detail` is the key for DuplicateKey and describes the misuse here; the other two cases
    // ignore it.
    default:
        text = tr("The JSON writer was used out of order (%1).").arg(detail);
        break;
    }
    return JsonError(code, -1, text);
}
