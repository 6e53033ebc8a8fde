/*
 * Builds one window's sprint control and wires it both ways: counts flow in from the document's
 * metrics, and the vomit-mode state flows out to the editor session. The returned widget is the
 * parent of the sprint session and its status control, and the context of both connections, so
 * they end with it.
 */
#include "stats/sprint/WritingSprintWindowHook.h"

#include "stats/sprint/WritingSprintSession.h"
#include "stats/sprint/WritingSprintStatusControl.h"

#include "document/ScreenplayDocumentMetrics.h"
#include "editor/ScreenplayEditorSession.h"
#include "platform/NativeSystemClock.h"
#include "window/ScreenplayDocumentView.h"

#include <QHBoxLayout>
#include <QPointer>

namespace WritingSprintWindowHook {

QWidget* make(ScreenplayDocumentView& view, QWidget* parent)
{
    // One clock serves the sessions of all windows; it is made on the first call.
    static const std::shared_ptr<NativeSharedClock> clock = std::make_shared<NativeSystemClock>();
    auto* control = new QWidget(parent);
    auto* session = new WritingSprintSession(clock, control);
    auto* sprint = new WritingSprintStatusControl(*session, control);
    auto* layout = new QHBoxLayout(control);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sprint);

    ScreenplayDocumentMetrics& metrics = view.metrics();
    session->update(metrics.sprintStats(), std::nullopt);
    sprint->setStats(metrics.sprintStats());
    QPointer<ScreenplayDocumentMetrics> source(&metrics);
    QObject::connect(&metrics, &ScreenplayDocumentMetrics::sprintStatsChanged, control, [session, sprint, source] {
        if (!source)
            return;
        // Both need the new counts: the session for progress, the control as the next sprint's
        // baseline.
        session->update(source->sprintStats(), source->sprintStatsChangedAt());
        sprint->setStats(source->sprintStats());
    });
    ScreenplayEditorSession& editor = view.editorSession();
    editor.setForwardOnlyActive(session->isVomitModeActive());
    QPointer<ScreenplayEditorSession> editorPointer(&editor);
    // changed() also fires for countdown steps and new counts, so the editor is set only when its
    // state differs.
    QObject::connect(session, &WritingSprintSession::changed, control, [session, editorPointer] {
        if (editorPointer && editorPointer->forwardOnlyActive() != session->isVomitModeActive())
            editorPointer->setForwardOnlyActive(session->isVomitModeActive());
    });
    return control;
}

} // namespace WritingSprintWindowHook
