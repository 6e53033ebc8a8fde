#pragma once

#include "Answer.h"
#include "Call.h"

#include <functional>
#include <vector>

// Routes by method and path pattern; "{}" in a pattern matches one whole segment, handed to the handler
// decoded.
class Router {
public:
    using Handler = std::function<Answer(const Call&, const QStringList& args)>;

    void add(const QByteArray& method, const QString& pattern, Handler handler);
    // A matching route's answer; 405 when only the method differs, 404 when no path matches.
    Answer dispatch(const Call& call) const;

private:
    struct Route {
        QByteArray method;
        QStringList pattern;
        Handler handler;
    };
    std::vector<Route> m_routes;
};
