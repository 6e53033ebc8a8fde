/*
 * Turns an envelope's context into the one text it is bound to, or refuses it with reason context.
 * The kind decides which optional fields must be present, and a field the kind does not use is
 * refused rather than dropped, so a caller never believes something is bound that is not.
 */
#include "crypto/E2EEContext.h"

#include "crypto/E2EELabels.h"

using namespace Qt::StringLiterals;

namespace {

// Fields are joined with ":", so one inside a field would let two contexts share a binding.
bool isBindable(const QString& field)
{
    return !field.isEmpty() && !field.contains(u':');
}
// A missing value is refused just like an empty one, so callers may dereference the field once
// this returns true.
bool isBindable(const std::optional<QString>& field)
{
    return field && isBindable(*field);
}

// Lone surrogates would all become the same replacement when written as UTF-8.
bool isWellFormedWithoutNull(const QString& text)
{
    return text.isValidUtf16() && !text.contains(QChar(u'\0'));
}

std::unexpected<E2EEError> refused(QString message)
{
    return std::unexpected(E2EEError{E2EEError::Reason::context, std::move(message)});
}

} // namespace

std::expected<QString, E2EEError> E2EEContext::binding() const
{
    if (!isBindable(userId))
        return refused(u"An envelope's userId must be non-empty and contain no \":\"."_s);
    if (!isBindable(objectId))
        return refused(u"An envelope's objectId must be non-empty and contain no \":\"."_s);
    if (revision && *revision < 0)
        return refused(u"An envelope's revision must be a whole number, zero or more."_s);

    // Shared by all kinds; the branches below only append to it.
    const QString start =
        QLatin1StringView(E2EELabels::bindingPrefix) % E2EEEnvelopeKinds::label(kind) % u':' % userId % u':' % objectId;

    if (kind == E2EEEnvelopeKind::analysisFindings) {
        if (revision || !isBindable(runId))
            return refused(u"Analysis notes bind a run id, which must be non-empty and contain no \":\"."_s);
        return start % u':' % *runId;
    }
    if (runId)
        return refused(u"Only Analysis notes bind a run id."_s);

    // With user u1, object d1, generation 3 and sender u2 the text ends in ":u1:d1:3:u2".
    if (kind == E2EEEnvelopeKind::memberKey) {
        if (!revision || !isBindable(senderUserId))
            return refused(u"A member key box binds its generation and a senderUserId, which must be non-empty "
                           "and contain no \":\"."_s);
        if (!isWellFormedWithoutNull(userId) || !isWellFormedWithoutNull(*senderUserId))
            return refused(u"A member key box's userIds must be well-formed text with no U+0000."_s);
        return start % u':' % QString::number(*revision) % u':' % *senderUserId;
    }
    if (senderUserId)
        return refused(u"Only member key boxes bind a sender."_s);

    // Tests for presence, not for zero: revision 0 appends ":0" and so binds differently from no
    // revision.
    if (revision)
        return start % u':' % QString::number(*revision);
    return start;
}
