#pragma once

#include <QCoro/QCoroTask>

class QUrl;
struct DocumentOpenFailure;

// The running application as the delegate drives it: windows, alerts, the browser and the answer
// to a deferred quit. QuirewellDesktop is the real one; tests record.
class QuirewellApplicationHost {
public:
    virtual ~QuirewellApplicationHost() = default;

    // Answers a quit that was deferred: true quits, false keeps running. Called once per deferral.
    virtual void replyToApplicationShouldTerminate(bool quit) = 0;
    // Asks "Some changes can't be kept by this computer. Close anyway?"; true for "Close".
    virtual QCoro::Task<bool> askCloseLosingSharedChanges() = 0;
    // Shows why a script could not be opened, application-modal.
    virtual void presentError(const DocumentOpenFailure& failure) = 0;
    // Hands a web link to the default browser.
    virtual void openInBrowser(const QUrl& url) = 0;
    // Orders the library window out (hidden, not closed) when it exists.
    virtual void hideLibraryWindow() = 0;
    // Clears the launch session's hold on the library window and brings it forward.
    virtual void showLibrary() = 0;
};
