#include "AppInstance.h"

#include "support/ReferenceService.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

void show(AppInstance& app, const QString& query)
{
    std::fprintf(stderr, "%s %s -> %s\n", qPrintable(app.name()), qPrintable(query), qPrintable(app.send(query)));
}

TEST(AppRound, Explore)
{
    ReferenceService service;
    AppInstance ada(service.baseUrl(), QStringLiteral("ada"));
    show(ada, QStringLiteral("windows?"));
    show(ada, QStringLiteral("texts?"));
    show(ada, QStringLiteral("menu Settings…"));
    show(ada, QStringLiteral("windows?"));
    show(ada, QStringLiteral("texts? Settings"));
}

} // namespace
