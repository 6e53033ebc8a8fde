#pragma once

#include "app/QuirewellServices.h"
#include "document/ScreenplayDocumentServices.h"

#include <QMap>
#include <QPointer>
#include <QString>

#include <memory>

class NativeAnalyticsCapture;
class NativeAnalyticsPreferences;
class NativeAnyError;

// The application's usage analytics behind the shell's and the documents' hooks: the one capture point,
// which it owns, with the writer's stored consent, which the application's assembly hands in. Lower areas that cannot see the
// analytics values pass texts: each is typed by its property's kind in the schema (counts and durations
// as decimal numbers, versions, members of the vocabularies otherwise); the schema then checks each.
class QuirewellAnalytics final : public AnalyticsService, public AnalyticsCapture {
public:
    // With the capture point of the application's analytics client.
    QuirewellAnalytics();
    ~QuirewellAnalytics() override;

    // The capture point every usage event passes.
    NativeAnalyticsCapture& capturePoint() { return *m_capture; }
    // The writer's consent, held by the application's assembly; none (or once it is gone): no consent.
    void setPreferences(NativeAnalyticsPreferences* preferences);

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

private:
    std::unique_ptr<NativeAnalyticsCapture> m_capture;
    QPointer<NativeAnalyticsPreferences> m_preferences;
};
