#include "textservices/QuoteSubstitution.h"

namespace QuoteSubstitution {

namespace {

bool opensAfter(QChar previous)
{
    if (previous.isSpace())
        return true;
    switch (previous.unicode()) {
    case u'(':
    case u'[':
    case u'{':
    case u'<':
    case u'\u2014': // em dash
    case u'\u2013': // en dash
    case u'-':
    case u'/':
    case u'\u201C':
    case u'\u2018':
    case u'\u2029': // paragraph separator, as a text view's selection reports a line break
    case u'\u2028':
        return true;
    default:
        return false;
    }
}

} // namespace

QChar substitute(QChar typed, QStringView before)
{
    const bool opening = before.isEmpty() || opensAfter(before.back());
    if (typed == u'"')
        return opening ? QChar(u'\u201C') : QChar(u'\u201D');
    if (typed == u'\'')
        return opening ? QChar(u'\u2018') : QChar(u'\u2019');
    return typed;
}

} // namespace QuoteSubstitution
