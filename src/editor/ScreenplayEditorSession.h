#pragma once

#include "editor/AutocorrectPreferences.h"
#include "editor/NativeEditorViewMode.h"
#include "layout/scriptassist/NativeIntelligencePreferences.h"
#include "model/ScreenplayElementType.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ScreenplayEditorScrollView;
class ScreenplayElement;
class ScreenplayTextView;
class SpellChecker;

// The ruler's view of one element's indents and width, in inches, to the quarter inch.
struct ScreenplayRulerGeometry {
    double indentLeft = 0;
    double elementWidth = 6;
    double firstLineIndent = 0;

    // The element's type metrics, with each of its own values that is present and finite in place.
    static ScreenplayRulerGeometry of(const ScreenplayElement& element);
    // The type's own metrics, normalised the same way.
    static ScreenplayRulerGeometry ofType(ElementType type);
    // The values kept to their ranges and quarter inches: indentLeft to 0…5.25, elementWidth to
    // 0.75…(6 − indentLeft), firstLineIndent to −0.5…elementWidth (halves round away from zero).
    static ScreenplayRulerGeometry normalized(double indentLeft, double elementWidth, double firstLineIndent);

    friend bool operator==(const ScreenplayRulerGeometry&, const ScreenplayRulerGeometry&) = default;
};

// Which page a viewport shows: the page with the largest visible share, the earlier one on a tie.
namespace ScreenplayPageInView {

// Tops in text-view coordinates (points); none in beat-board view.
std::optional<int> page(double visibleTop, double visibleBottom, double containerOriginY, NativeEditorViewMode mode,
                        int pageCount);

} // namespace ScreenplayPageInView

// The view state of one window's script editor: the element at the caret, the page indicator and total,
// the Script Assist, forward-only and script-note toggles, the view mode, the zoom, and the ruler's page
// origin and scale. The window creates one and hands it to the editor, which attaches its text view and
// scroll view and reports caret, selection and page changes; the window's controls read the properties
// and call the setters, which carry each change to the text view.
//
// The page indicator follows the caret or, once the writer scrolls, the page in view; caret activity
// within the same frame (1/60 s) wins over scrolling. Scrolls the editor makes itself are counted
// (beginProgrammaticScroll) and never move the indicator to the viewport.
class ScreenplayEditorSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(int currentPage READ currentPage NOTIFY pageLocationChanged)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY pageLocationChanged)
    Q_PROPERTY(
        bool scriptAssistEnabled READ scriptAssistEnabled WRITE setScriptAssistEnabled NOTIFY displayOptionsChanged)
    Q_PROPERTY(bool forwardOnlyActive READ forwardOnlyActive WRITE setForwardOnlyActive NOTIFY displayOptionsChanged)
    Q_PROPERTY(bool showsScriptNotes READ showsScriptNotes WRITE setShowsScriptNotes NOTIFY displayOptionsChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY zoomChanged)

public:
    enum class PageSource {
        Caret,
        Scroll
    };
    // Runs an action a number of milliseconds from now, on the main thread.
    using Scheduler = std::function<void(int milliseconds, std::function<void()> action)>;

    explicit ScreenplayEditorSession(QObject* parent = nullptr);

    // The caret paragraph's type: a known type, or Other with the text its element stores.
    const ElementTypeWord& selectedElementType() const { return m_selectedElementType; }
    std::optional<qint64> selectedElementID() const { return m_selectedElementID; }
    int currentPage() const { return m_currentPage; }
    int totalPages() const { return m_totalPages; }
    bool scriptAssistEnabled() const { return m_scriptAssistEnabled; }
    bool forwardOnlyActive() const { return m_forwardOnlyActive; }
    NativeEditorViewMode viewMode() const { return m_viewMode; }
    double zoom() const { return m_zoom; }
    double beatBoardZoom() const { return m_beatBoardZoom; }
    // Stored as given: the callers keep it within the board's range.
    void setBeatBoardZoom(double zoom);
    bool showsRuler() const { return m_showsRuler; }
    void setShowsRuler(bool shows);
    bool showsSceneStrip() const { return m_showsSceneStrip; }
    void setShowsSceneStrip(bool shows);
    bool showsScriptNotes() const { return m_showsScriptNotes; }
    std::optional<double> rulerPageOriginX() const { return m_rulerPageOriginX; }
    double rulerPageScale() const { return m_rulerPageScale; }
    PageSource pageSource() const { return m_pageSource; }
    ScreenplayTextView* textView() const;
    ScreenplayEditorScrollView* scrollView() const;

    // The zoom as the scroll view's magnification: 100 percent shows a point as 4/3 of a pixel.
    static double magnification(double zoom) { return zoom / 100.0 * 4.0 / 3.0; }

    void setScheduler(Scheduler scheduler) { m_schedule = std::move(scheduler); }

    // The writer's autocorrect choices the session's text view types with; none corrects nothing.
    const AutocorrectPreferences* autocorrect() const { return m_autocorrect; }
    void setAutocorrect(const AutocorrectPreferences* preferences) { m_autocorrect = preferences; }
    // The spell checker the session's text view checks with, handed to it as it is made; none checks nothing.
    const std::shared_ptr<SpellChecker>& spellChecker() const { return m_spellChecker; }
    void setSpellChecker(std::shared_ptr<SpellChecker> checker) { m_spellChecker = std::move(checker); }
    // The writer's writing-insights switch that Script Assist's guesses follow; none reads as on.
    const NativeIntelligencePreferences* intelligence() const { return m_intelligence; }
    void setIntelligence(const NativeIntelligencePreferences* preferences) { m_intelligence = preferences; }

    void attach(ScreenplayTextView* textView, ScreenplayEditorScrollView* scrollView);
    void caretDidAct();
    void selectionDidChange();
    void updatePageLocation(int current, int total);
    void updateRulerViewport();
    void setElementType(const ElementTypeWord& type);
    void setScriptAssistEnabled(bool enabled);
    void setShowsScriptNotes(bool shows);
    void setForwardOnlyActive(bool active);
    void setViewMode(NativeEditorViewMode mode);
    void setZoom(double zoom);
    ScreenplayRulerGeometry selectedGeometry() const;

    // Scrolls the editor makes itself: the indicator does not follow them to the viewport.
    void beginProgrammaticScroll() { ++m_programmaticScrolls; }
    void endProgrammaticScroll() { --m_programmaticScrolls; }
    // Notes the viewport's current top as the last one seen.
    void recordViewportTop();
    std::optional<double> lastViewportTop() const { return m_lastViewportTop; }

Q_SIGNALS:
    void selectedElementChanged();
    void pageLocationChanged();
    void displayOptionsChanged();
    void viewModeChanged();
    void zoomChanged();
    void beatBoardZoomChanged();
    // The ruler or the scene strip was switched on or off.
    void barsChanged();
    void rulerChanged();

private:
    void viewportScrolled();
    void schedulePageFlush();
    void flushPage();
    void showPageInView();
    std::optional<int> textViewPageInView() const;

    ElementTypeWord m_selectedElementType = ElementType::Action;
    std::optional<qint64> m_selectedElementID;
    int m_currentPage = 1;
    int m_totalPages = 1;
    bool m_scriptAssistEnabled = true;
    bool m_forwardOnlyActive = false;
    NativeEditorViewMode m_viewMode = NativeEditorViewMode::Page;
    double m_zoom = 100;
    double m_beatBoardZoom = 100;
    bool m_showsRuler = true;
    bool m_showsSceneStrip = true;
    bool m_showsScriptNotes = true;
    std::optional<double> m_rulerPageOriginX;
    double m_rulerPageScale = 1.0;

    QPointer<ScreenplayTextView> m_textView;
    QPointer<ScreenplayEditorScrollView> m_scrollView;
    QMetaObject::Connection m_scrollObserver;
    PageSource m_pageSource = PageSource::Caret;
    bool m_caretActed = false;
    bool m_scrolled = false;
    bool m_pageFlushScheduled = false;
    std::optional<double> m_lastViewportTop;
    int m_programmaticScrolls = 0;
    Scheduler m_schedule;
    QPointer<const AutocorrectPreferences> m_autocorrect;
    QPointer<const NativeIntelligencePreferences> m_intelligence;
    std::shared_ptr<SpellChecker> m_spellChecker;
};
