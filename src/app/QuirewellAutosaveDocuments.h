#pragma once

#include "recovery/PeriodicAutosaveScheduler.h"

#include <QSet>

#include <functional>
#include <memory>

class ScreenplayDocumentController;

// The open scripts of the application's document controller as the periodic autosave sees them: a
// script with unsaved changes is asked to autosave (in place, its recovery copy, or a cloud seal, as the
// script decides), and a failure is shown on the script's window. The controller is looked up at each
// call, so a controller made afresh is followed. Main thread only.
class QuirewellAutosaveDocuments final : public AutosaveDocuments {
public:
    using ControllerLookup = std::function<ScreenplayDocumentController*()>;

    explicit QuirewellAutosaveDocuments(ControllerLookup controller);

    QList<QObject*> openDocuments() const override;
    bool hasUnautosavedChanges(QObject* document) const override;
    void autosave(QObject* document, Done done) override;
    void presentError(QObject* document, const Failure& failure) override;

private:
    ControllerLookup m_controller;
    // The scripts whose failed autosave the writer has not answered yet.
    std::shared_ptr<QSet<QObject*>> m_asking = std::make_shared<QSet<QObject*>>();
};
