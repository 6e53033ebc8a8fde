#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <optional>

// What a launch asks the application to open: script files (as file URLs) and links, in the order
// given. An empty request asks only for the application itself.
struct QuirewellOpenRequest {
    QList<QUrl> urls;

    // From command-line arguments: http, https, file and this application's own links are taken as
    // links; every other argument is a path, made absolute against `workingDirectory`. Arguments
    // that begin with "-" are options and skipped, except after "--".
    static QuirewellOpenRequest fromArguments(const QStringList& arguments, const QString& workingDirectory);

    // The form a second launch sends to the running one: compact JSON, {"open": [link texts]}.
    QByteArray encoded() const;
    // Nothing when `data` is not a whole request of that form.
    static std::optional<QuirewellOpenRequest> decoded(const QByteArray& data);

    friend bool operator==(const QuirewellOpenRequest&, const QuirewellOpenRequest&) = default;
};
