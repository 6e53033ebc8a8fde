#pragma once

#include "cloud/stores/NativeCloudScriptRecord.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class CloudSharedSession;
class NativeAnalytics;
class NativeCloudScriptStore;
class NativeCloudScriptSync;
class ScreenplayDocument;

// Small steps the share, follow and take-in operations repeat.
namespace NativeSharingSteps {

// The document's private cloud sync object, or none.
NativeCloudScriptSync* syncOf(const ScreenplayDocument& document);
// Whether the private copy was ever saved at the service: the record has a revision. Reads the store here.
bool savedAtService(const ScreenplayDocument& document);
// The record of the sync's script, read on its engine's executor; none when gone.
QCoro::Task<std::optional<NativeCloudScriptRecord>> record(QPointer<NativeCloudScriptSync> sync);
// The script's queued saves, counted off the main thread.
QCoro::Task<qsizetype> queued(std::shared_ptr<NativeCloudScriptStore> store, QString documentId);
// Seals what was typed, waits for the sync's pump, then for its engine to settle.
QCoro::Task<void> sendPending(QPointer<ScreenplayDocument> document, QPointer<NativeCloudScriptSync> sync);
// Seals what was typed and waits until the sync object has queued it.
QCoro::Task<void> sealAndFlush(QPointer<ScreenplayDocument> document);
// "shared_script_opened" with the session's access and role.
void sendOpened(NativeAnalytics* analytics, const CloudSharedSession& session);
// Lets the document's new shared window watch its first window.
void observeWindow(ScreenplayDocument& document);

} // namespace NativeSharingSteps
