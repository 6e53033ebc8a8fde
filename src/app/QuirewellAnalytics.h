#pragma once

#include "app/QuirewellServices.h"
#include "document/ScreenplayDocumentServices.h"

#include <QMap>
#include <QString>

// The application's usage analytics behind the shell's and the documents' hooks: the one capture point
// (NativeAnalyticsCapture::shared()) with the writer's stored consent. Texts the lower areas pass as
// property values are members of the schema's vocabularies; the schema checks each.
class QuirewellAnalytics final : public AnalyticsService, public AnalyticsCapture {
public:
    static QuirewellAnalytics& shared();

    bool consent() const override;
    void configure(bool consent) override;
    void capture(const QString& event, const NativeAnalyticsProperties& properties) override;
    void capture(const QString& event, const QMap<QString, QString>& properties) override;

    void identify(const QString& userId);
    void reset();
};
