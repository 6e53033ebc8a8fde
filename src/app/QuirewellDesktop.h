#pragma once

#include "app/QuirewellApplicationHost.h"

#include <QObject>

#include <functional>

class QuirewellTerminationGate;

// The application host on this desktop: alerts as message boxes, links to the default browser, the
// library window through QuirewellWindowActions, and deferred quits through the termination gate.
class QuirewellDesktop final : public QObject, public QuirewellApplicationHost {
    Q_OBJECT

public:
    explicit QuirewellDesktop(QObject* parent = nullptr);

    // The gate whose deferred quit replyToApplicationShouldTerminate() answers.
    void setTerminationGate(QuirewellTerminationGate* gate) { m_gate = gate; }
    // How the application brings its library window forward; none does nothing.
    void setShowLibrary(std::function<void()> show) { m_showLibrary = std::move(show); }

    void replyToApplicationShouldTerminate(bool quit) override;
    QCoro::Task<bool> askCloseLosingSharedChanges() override;
    void presentError(const DocumentOpenFailure& failure) override;
    void openInBrowser(const QUrl& url) override;
    void hideLibraryWindow() override;
    void showLibrary() override;

private:
    QuirewellTerminationGate* m_gate = nullptr;
    std::function<void()> m_showLibrary;
};
