/*
 * Finds the handler for a call by comparing path segments with each route in the order added, so
 * the first full match wins.
 */
#include "Router.h"

namespace {

// May leave some arguments behind when a later segment differs, so dispatch() passes a fresh list
// for each route.
bool matches(const QStringList& pattern, const QStringList& segments, QStringList* args)
{
    if (pattern.size() != segments.size())
        return false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1String("{}"))
            args->append(segments[i]);
        else if (pattern[i] != segments[i])
            return false;
    }
    return true;
}

} // namespace

void Router::add(const QByteArray& method, const QString& pattern, Handler handler)
{
    m_routes.push_back({method, pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts), std::move(handler)});
}

Answer Router::dispatch(const Call& call) const
{
    bool pathKnown = false;
    for (const Route& route : m_routes) {
        QStringList args;
        if (!matches(route.pattern, call.segments, &args))
            continue;
        // The search goes on after a wrong method, since a later route may have the same path with
        // the right one.
        if (route.method != call.method) {
            pathKnown = true;
            continue;
        }
        return route.handler(call, args);
    }
    if (pathKnown)
        return Answer::error(405, QStringLiteral("method_not_allowed"), QStringLiteral("Method not allowed."));
    return Answer::error(404, QStringLiteral("not_found"), QStringLiteral("Not found."));
}
