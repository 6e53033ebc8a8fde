#pragma once

#include "app/QuirewellServices.h"
#include "document/ScreenplayDocumentServices.h"

#include <QMap>
#include <QString>

class NativeAnyError;

// The application's usage analytics behind the shell's and the documents' hooks: the one capture point
// (NativeAnalyticsCapture::shared()) with the writer's stored consent. Lower areas that cannot see the
// analytics values pass texts: each is typed by its property's kind in the schema (counts and durations
// as decimal numbers, versions, members of the vocabularies otherwise); the schema then checks each.
class QuirewellAnalytics final : public AnalyticsService, public AnalyticsCapture {
public:
    static QuirewellAnalytics& shared();

    // The analytics area's failure category of an error, as the lower areas' hooks pass it on.
    static QString failureCategory(const NativeAnyError& error);
    // The properties given as texts, typed as above; a number that does not read stays a text, which the
    // schema refuses.
    static NativeAnalyticsProperties typed(const QMap<QString, QString>& properties);

    bool consent() const override;
    void configure(bool consent) override;
    void capture(const QString& event, const NativeAnalyticsProperties& properties) override;
    void capture(const QString& event, const QMap<QString, QString>& properties) override;

    void identify(const QString& userId);
    void reset();
};
