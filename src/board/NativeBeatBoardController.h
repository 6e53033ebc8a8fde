#pragma once

#include "board/NativeBeatCard.h"
#include "shared_relay/presence/NativePresence.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class NativePresenceSession;
#include "document/ScreenplayDocument.h"

// The beat board of one open script without its widgets: the cards as the board lists them, the
// selection, the card being edited with its draft, the pointer, and every action the board offers.
// Cards are only ever changed through the document's card operations, which may refuse; the board sends
// the writer's pointer, selection and drag to collaborators of a shared script. Main thread.
class NativeBeatBoardController final : public QObject {
    Q_OBJECT

public:
    static constexpr auto emptyHint = "Double-click to create a beat";
    static constexpr qsizetype presenceKeyLimit = 128;

    struct EditField {
        enum class Part {
            title,
            note
        };
        Part part = Part::title;
        QString key;
        friend bool operator==(const EditField&, const EditField&) = default;
    };

    explicit NativeBeatBoardController(ScreenplayDocument& document, QObject* parent = nullptr);
    ~NativeBeatBoardController() override;

    ScreenplayDocument& document() const { return *m_document; }

    // --- Zoom and cards ---
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    double scale() const;
    // The board's cards in drawing order; read again when the document publishes a change.
    const QList<NativeBeatCard>& cards() const;
    const NativeBeatCard* card(const QString& key) const;
    NativeBoardPlaces places() const;
    // Keys the shared document reports as restored; empty for a file script.
    QSet<QString> restoredCards() const;

    // --- State ---
    const std::optional<QString>& selectedBeatID() const { return m_selected; }
    const std::optional<QString>& editingBeatID() const { return m_editing; }
    const QString& draftTitle() const { return m_draftTitle; }
    const QString& draftNote() const { return m_draftNote; }
    const std::pair<QString, QString>& draftBase() const { return m_draftBase; }
    const std::optional<EditField>& focusedField() const { return m_focus; }
    QPointF pointer() const { return m_pointer; }
    // What the writer types into the edit fields; a recovery copy and a cloud seal come as after a change.
    void setDraftTitle(const QString& title);
    void setDraftNote(const QString& note);
    // The edit fields took or lost the keyboard focus; losing it alone neither commits nor ends the edit.
    void setFocusedField(std::optional<EditField> field);

    // --- Card actions ---
    // A canvas point (canvas points at the current scale) becomes a new card there, opened for editing.
    void createBeat(QPointF canvasPoint);
    void beginEditing(const QString& key);
    void finishEditing();
    // Writes the card's text as it stands into the script and keeps the edit open; the document runs it
    // before it saves, seals, keeps a recovery copy or closes.
    void writeDraft();
    void clickCard(const QString& key);
    // An arrow key: the selection moves `step` cards along the board order, as a click on that card
    // would, and stops at either end; with no card selected the first card is selected.
    void selectAdjacent(int step);
    void doubleClickCard(const QString& key);
    void dragBegan(const QString& key);
    void dragMoved(const QString& key, QPointF boardPosition);
    void dragEnded(const QString& key, QPointF boardPosition);
    void recolor(const QString& key, BeatCardColor color);
    // "Delete Beat" from the card's menu: drops the card's own draft, keeps another card's edit open.
    void deleteFromMenu(const QString& key);
    // Return in the title field moves the focus to the note.
    void submitTitle();

    // --- Board actions ---
    void clickCanvas();
    void doubleClickCanvas(QPointF canvasPoint) { createBeat(canvasPoint); }
    // "New Beat" of the canvas menu: the middle of the viewport's size taken as a canvas point as it is,
    // so on a scrolled board the card lands near the canvas origin, not where the writer looks.
    void newBeatInView(QSizeF viewport);
    // "Sync Script Scenes".
    void syncScenes();
    void exitCommand();
    void deleteCommand();
    // The pointer over the canvas, in canvas points.
    void hover(QPointF canvasPoint);
    void acknowledgeRestored(const QString& key);

    // --- Lifecycle ---
    void appear();
    void disappear();

    // True when the script is shared and its cards cannot change now; the first refusal shows the notice.
    bool refusedOnSharedScript();
    void sendBoardPresence(std::optional<NativePresence::Board::Dragging> dragging);
    NativePresenceSession* presenceSession() const;

Q_SIGNALS:
    // Cards, selection, editing or focus changed: the views draw again.
    void changed();
    // The document published new cards.
    void cardsChanged();
    // The edit fields should take the focus (asked on the next turn of the event loop).
    void focusRequested();

private:
    void setSelected(std::optional<QString> key);
    void startEditing(const QString& key, const QString& title, const QString& note);
    void readCards();
    // Follows the shared window's board side, whose restored cards and notice change without the cards.
    void watchSharedBoard();

    QPointer<ScreenplayDocument> m_document;
    double m_zoom = 100;
    QList<NativeBeatCard> m_cards;
    DocumentSharedBoard* m_watchedBoard = nullptr;
    std::function<void()> m_stopWatching;
    std::optional<QString> m_selected;
    std::optional<QString> m_editing;
    QString m_draftTitle;
    QString m_draftNote;
    std::pair<QString, QString> m_draftBase;
    std::optional<EditField> m_focus;
    QPointF m_pointer;
    bool m_shown = false;
};
