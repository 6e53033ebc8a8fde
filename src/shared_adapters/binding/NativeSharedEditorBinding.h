#pragma once

#include "automerge/AutomergeHeads.h"
#include "document/EditedRange.h"
#include "shared_adapters/storage/SharedScriptBindings.h"
#include "editor/NativeSharedEditorLink.h"
#include "model/ScreenplayElement.h"
#include "model/ScreenplayElementList.h"
#include "shared_adapters/binding/NativeSharedEditing.h"
#include "shared_adapters/binding/NativeSharedEditorProblem.h"
#include "shared/engine/NativeSharedRemoteChange.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "shared/model/NativeSharedUndoBinding.h"
#include "shared/model/NativeSharedUndoStep.h"
#include "shared/model/SharedText.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class NativeSharedClock;
class NativeSharedEditorSurface;
class NativeSharedUndo;
class NativeSharedUndoHistory;
class NativeSupportLog;
class QUndoStack;
class ScreenplayDocument;
class ScreenplayTextView;

// Ties one shared script's text view and document to its engine. The writer's line edits go to the
// engine one send at a time, with a ladder of fallbacks when an edit does not apply as typed; every
// change the engine reports is handed to the document (showSharedModel), whose change the editor shows
// without moving the writer's selection. It also keeps the ids the engine gives new lines, the shared undo history, the marked
// lines and the paste limit. Main thread; sends and event handlers hold it weakly.
class NativeSharedEditorBinding final : public NativeSharedUndoBinding,
                                        public SharedTextBinding,
                                        public NativeSharedEditorLink {
    Q_OBJECT

public:
    // Ordered by strength: a folded trigger keeps the strongest.
    enum class Trigger {
        typing = 0,
        render = 1,
        compositionEnded = 2,
        flush = 3
    };
    // How one send attempt builds its edit.
    enum class Mode {
        rendered,
        plain,
        retry,
        forced
    };
    // The newest engine reading taken.
    struct Reading {
        AutomergeHeads heads;
        QList<NativeVisibleElement> elements;
        qint64 serial = 0;
        ScreenplayElementList lines() const;
    };
    // What a window carries from an old binding into the new one when lines were unsent.
    struct Carried {
        ScreenplayElementList base;
        ScreenplayElementList pending;
        AutomergeHeads renderedHeads;
        QMap<qint64, NativeTextShadow> shadows;
    };
    using Log = std::function<void(NativeSharedEditorProblem)>;

    static constexpr qsizetype defaultPasteLimit = 4 * 1024 * 1024;
    static constexpr auto tooMuchText = "That's too much text to add to a shared script at once.";

    // `clock` paces undo coalescing; `beep` is the alert of a refused undo.
    NativeSharedEditorBinding(std::shared_ptr<NativeSharedEditing> engine, ScreenplayTextView* textView,
                              ScreenplayDocument* document, AutomergeHeads heads, QUndoStack* undo,
                              qsizetype pasteLimit = defaultPasteLimit, std::optional<Carried> carried = std::nullopt,
                              Log log = {}, std::shared_ptr<NativeSharedClock> clock = {},
                              std::function<void()> beep = {});
    ~NativeSharedEditorBinding() override;

    // The log that records each problem in `supportLog` (none: nowhere); an empty log given records nowhere too.
    static Log recordingIn(std::weak_ptr<NativeSupportLog> supportLog);

    // ---- from the document and the editor
    void localChange(std::optional<EditedRange> editedRange, const ScreenplayElementList& previous,
                     const ScreenplayElementList& next) override;
    void pump(Trigger trigger);
    void applyRenames() override;
    void pasteRefused() override;
    // Sends one edit that does not come from typing (collision actions, undo, structure) after the send
    // in flight and any unsent typing; `base`, when given, becomes the lines as sent.
    QCoro::Task<NativeSharedEditing::Outcome> perform(NativeSharedEdit edit,
                                                      std::optional<ScreenplayElementList> base = std::nullopt);
    // Sends what is unsent, then stops listening; later performs fail with closed.
    QCoro::Task<void> dispose();
    // Ends the binding at once, sending nothing more: marked disposed, engine listener stopped (a script
    // this writer may no longer reach).
    void letGo();
    // Waits until no send is in flight.
    QCoro::Task<void> settled();
    NativeSharedUndo& sharedHistory();
    // The editor, for the ids the engine chose; the lines go through the document.
    NativeSharedEditorSurface* surface() const;

    // ---- NativeSharedEditorLink
    QObject* linkObject() override { return this; }
    bool isDisposed() const override { return m_disposed; }
    ScreenplayTextView* textView() const override;
    void setTextView(ScreenplayTextView* textView) override;
    qsizetype pasteLimit() const override { return m_pasteLimit; }
    ScreenplaySharedUndo* history() override;
    const QList<NativeSharedLineMark>& marks() const override { return m_lineMarks; }
    void setOnMarks(MarksHandler handler) override { m_onMarks = std::move(handler); }
    void setOnLanded(std::function<void()> handler) override { m_onLanded = std::move(handler); }
    void pumpRender() override { pump(Trigger::render); }
    void compositionEnded() override { pump(Trigger::compositionEnded); }
    void resolveCollision(qint64 elementId, const QString& text) override;
    void acknowledgeRestored(qint64 elementId) override;

    // ---- NativeSharedUndoBinding
    QCoro::Task<std::optional<Undone>> performUndo(QList<NativeSharedUndoLine> lines) override;
    QCoro::Task<std::optional<QList<NativeSharedUndoStep::Structure>>>
    performStructure(QList<NativeSharedUndoStep::Structure> entries, bool undoing) override;

    // ---- line matching
    static bool sameLine(const ScreenplayElement& a, const ScreenplayElement& b);
    static bool sameLines(const ScreenplayElementList& a, const ScreenplayElementList& b);
    // Lines kept at the start and at the end by a text edit over `range` (none: compare the lists).
    // `hint`, when given, is a line start of an earlier list to count from where `next` still shares the
    // lines before it, and is left at the first edited line.
    struct LineStart {
        ScreenplayElementList lines;
        qsizetype index = 0;
        qsizetype start = 0;
    };
    static std::optional<std::pair<qsizetype, qsizetype>> editedSpan(std::optional<EditedRange> range,
                                                                     const ScreenplayElementList& previous,
                                                                     const ScreenplayElementList& next,
                                                                     std::optional<LineStart>* hint = nullptr);
    // The lines to show for a reading, each as the shared document holds it, and the ids of those that
    // may differ from what is shown.
    std::pair<ScreenplayElementList, QSet<qint64>> shownLines(const QList<NativeVisibleElement>& elements) const;
    std::optional<std::pair<ScreenplayElementList, QSet<qint64>>>
    sameShapeLines(const QList<NativeVisibleElement>& elements, const ScreenplayElementList& showing) const;
    // `kept`: the lines kept in place since the reading the marks were last noted from.
    void noteMarks(const QList<NativeVisibleElement>& elements, std::optional<NativeKeptEnds> kept = std::nullopt);
    // Lines at either end that the engine's lines (`elements`, the latest reading's), m_base and `shown`
    // all hold as the last render left them; none when that is not known.
    std::optional<NativeKeptEnds> keptSinceRender(const QList<NativeVisibleElement>& elements,
                                                  std::optional<ScreenplayElementList> shown) const;
    // The lines of a reading as the engine holds them, for the next edit's `before`: the lines sent, their
    // chunks shared, with the lines the engine changed since they were rendered put in.
    ScreenplayElementList engineLines(const QList<NativeVisibleElement>& elements) const;
    static constexpr qsizetype sameShapeMiddle = 64;

    // The undo step of a landed send.
    static NativeSharedUndoStep step(const NativeSharedEditResult& result, const ScreenplayElementList& before,
                                     const ScreenplayElementList& after);

    // ---- state, for the window and for tests
    const ScreenplayElementList& base() const { return m_base; }
    const ScreenplayElementList& pending() const { return m_pending; }
    const AutomergeHeads& renderedHeads() const { return m_renderedHeads; }
    const QMap<qint64, NativeTextShadow>& shadows() const { return m_shadows; }
    const Reading& latest() const { return m_latest; }
    const QSet<qint64>& changedSinceRender() const { return m_changedSinceRender; }
    bool changesComplete() const { return m_changesComplete; }
    qint64 landedSerial() const { return m_landedSerial; }
    const QMap<qint64, qint64>& renames() const { return m_renames; }
    bool hasUnsent() const { return m_unsent; }
    bool inFlight() const { return m_inFlight; }
    std::optional<Trigger> wanted() const { return m_wanted; }
    const std::optional<QString>& notice() const { return m_notice; }
    const QList<NativeVisibleElement>& visibleMarks() const { return m_marks; }
    Carried carried() const { return {m_base, m_pending, m_renderedHeads, m_shadows}; }
    void setOnNotice(std::function<void(const QString&)> handler) { m_onNotice = std::move(handler); }

Q_SIGNALS:
    // The send or performed edit in flight ended.
    void flightEnded();

private:
    void take(const NativeSharedRemoteChange& change);
    void heard(const NativeSharedEngineEvent& event);
    bool plainEligible() const;
    QList<Mode> chain() const;
    void send(QList<Mode> modes);
    QCoro::Task<void> sendTask(QList<Mode> modes, ScreenplayElementList before, ScreenplayElementList after,
                               AutomergeHeads at, QMap<qint64, NativeTextShadow> shadows);
    NativeSharedEdit edit(Mode mode, const ScreenplayElementList& before, const ScreenplayElementList& after,
                          const AutomergeHeads& at, const QMap<qint64, NativeTextShadow>& shadows) const;
    void took(const NativeSharedEditResult& result, Mode mode, const ScreenplayElementList& sent);
    void render();
    // An edit the engine refused for its size: the engine's lines are drawn back, keeping what the writer
    // did since the refused lines (`sent`) left, and the writer is told.
    QCoro::Task<void> drawBack(ScreenplayElementList sent);
    void writeLines(const ScreenplayElementList& lines, bool clearUndo);
    void showNotice(const QString& text);
    QCoro::Task<void> waitForFlight();
    // Ends the flight and answers the trigger wanted meanwhile.
    std::optional<Trigger> endFlight();
    ScreenplayElementList renamed(ScreenplayElementList lines, const QMap<qint64, qint64>& ids) const;

    std::shared_ptr<NativeSharedEditing> m_engine;
    QPointer<ScreenplayTextView> m_textView;
    QPointer<ScreenplayDocument> m_document;
    QPointer<QUndoStack> m_undo;
    qsizetype m_pasteLimit = defaultPasteLimit;
    Log m_log;
    QList<NativeVisibleElement> m_marks;
    QList<NativeSharedLineMark> m_lineMarks;
    MarksHandler m_onMarks;
    std::function<void(const QString&)> m_onNotice;
    std::function<void()> m_onLanded;
    std::optional<QString> m_notice;
    AutomergeHeads m_renderedHeads;
    ScreenplayElementList m_base;
    ScreenplayElementList m_pending;
    QMap<qint64, NativeTextShadow> m_shadows;
    Reading m_latest;
    // Whether m_latest is the lines of an engine change (its serial's), which the next change's kept ends
    // are counted from.
    bool m_latestIsChange = false;
    // The lines as the last render left them (m_base, and the document's), and the engine's lines kept
    // in place since that render's reading: where the three agree a render need not look line by line.
    struct Rendered {
        ScreenplayElementList base;
        ScreenplayElementList shown;
        qsizetype count = 0;
    };
    std::optional<Rendered> m_rendered;
    std::optional<NativeKeptEnds> m_keptSinceRender;
    // Where in the last render's reading each of m_marks stood.
    QList<qsizetype> m_markPlaces;
    // The start of one line of the last lines a local change brought, so that the next finds the edited
    // line from there rather than from the top.
    std::optional<LineStart> m_spanHint;
    QSet<qint64> m_changedSinceRender;
    bool m_changesComplete = false;
    qint64 m_landedSerial = 0;
    QMap<qint64, qint64> m_renames;
    bool m_unsent = false;
    bool m_inFlight = false;
    std::optional<Trigger> m_wanted;
    std::function<void()> m_stopListening;
    bool m_disposed = false;
    std::shared_ptr<NativeSharedClock> m_clock;
    std::function<void()> m_beep;
    NativeSharedUndo* m_history = nullptr;
    NativeSharedUndoHistory* m_historyView = nullptr;
};
