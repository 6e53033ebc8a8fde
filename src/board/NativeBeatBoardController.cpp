/*
 * Turns the board's pointer, key and menu actions into card operations on the document, and keeps
 * the card list, selection and draft that the views draw from. Writes go out through the
 * document's cards() and come back through contentChanged, which reads the list afresh; the list
 * itself is never edited in place. One card at most is in editing: startEditing opens the draft,
 * writeDraft stores it midway, finishEditing closes it. A file script takes the text through
 * updateBeat, a shared one through beginBeatText and finishBeatText. Where a presence session
 * exists, selection, pointer and drag are sent to it as well.
 */
#include "board/NativeBeatBoardController.h"

#include "board/NativeBeatBoardMetrics.h"
#include "document/DocumentSharedBoard.h"
#include "document/NativeSharedPolicyReading.h"
#include "document/ScreenplayDocument.h"
#include "navigator/NativeScreenplayAnalysis.h"
#include "navigator/ScreenplayAnalysisMemo.h"
#include "shared_adapters/presence/NativePresenceSession.h"

#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

NativeBeatBoardController::NativeBeatBoardController(ScreenplayDocument& document, QObject* parent)
    : QObject(parent)
    , m_document(&document)
{
    // The first read and the first watch are made directly, because the signals connected below
    // report only later changes.
    readCards();
    watchSharedBoard();
    document.heldEdits().setWriter(this, [this] { writeDraft(); });
    // The cards are the document's content: only a change of them is read again. Which shared board
    // the document is bound to is not content, and is looked at whenever the document publishes.
    connect(&document, &ScreenplayDocument::contentChanged, this, [this](const ScriptChange& change) {
        if (!change.changes(ScriptChange::Part::Cards))
            return;
        // The old list is kept for comparison: a change that leaves the cards equal as read emits
        // nothing and costs no redraw.
        const QList<NativeBeatCard> before = m_cards;
        readCards();
        if (before != m_cards) {
            Q_EMIT cardsChanged();
            Q_EMIT changed();
        }
    });
    // This signal may come often; watchSharedBoard returns at once while the board is still the
    // same one.
    connect(&document, &ScreenplayDocument::changed, this, &NativeBeatBoardController::watchSharedBoard);
}

NativeBeatBoardController::~NativeBeatBoardController()
{
    if (m_stopWatching)
        m_stopWatching();
    // The QPointer is null if the document was destroyed first, and then there is no writer left
    // to remove. Otherwise the writer must go, since its callback holds a plain this.
    if (m_document)
        m_document->heldEdits().removeWriter(this);
}

void NativeBeatBoardController::watchSharedBoard()
{
    DocumentSharedBoard* board = m_document ? m_document->cards().sharedBoard() : nullptr;
    // Compares identity only. No board before and none now also counts as unchanged, so a file
    // script passes through here without effect.
    if (board == m_watchedBoard)
        return;
    if (m_stopWatching)
        m_stopWatching();
    // Cleared so that, when no new board follows, neither a later call nor the destructor stops
    // the same watch a second time.
    m_stopWatching = {};
    m_watchedBoard = board;
    // A restoration acknowledged elsewhere leaves the cards as they were: the marks still have to go.
    if (board)
        m_stopWatching = board->watch([self = QPointer(this)] {
            if (self)
                Q_EMIT self->changed();
        });
}

void NativeBeatBoardController::readCards()
{
    m_cards = m_document ? NativeBeatCards::cards(m_document->model().beats) : QList<NativeBeatCard>();
}

void NativeBeatBoardController::setZoom(double zoom)
{
    // NaN is unequal even to itself, so without the second test setting NaN twice would emit
    // changed() each time.
    if (zoom == m_zoom || (std::isnan(zoom) && std::isnan(m_zoom)))
        return;
    m_zoom = zoom;
    Q_EMIT changed();
}

double NativeBeatBoardController::scale() const
{
    return NativeBeatBoardMetrics::scale(m_zoom);
}

const QList<NativeBeatCard>& NativeBeatBoardController::cards() const
{
    return m_cards;
}

const NativeBeatCard* NativeBeatBoardController::card(const QString& key) const
{
    for (const NativeBeatCard& card : m_cards) {
        if (card.id == key)
            return &card;
    }
    return nullptr;
}

NativeBoardPlaces NativeBeatBoardController::places() const
{
    return NativeBeatCards::places(m_cards);
}

QSet<QString> NativeBeatBoardController::restoredCards() const
{
    const DocumentSharedBoard* board = m_document ? m_document->cards().sharedBoard() : nullptr;
    return board ? board->restoredCards() : QSet<QString>();
}

NativePresenceSession* NativeBeatBoardController::presenceSession() const
{
    // The cast gives null both for no session and for a session of another type, so callers need
    // just one test.
    return m_document ? qobject_cast<NativePresenceSession*>(m_document->cards().sharedSession()) : nullptr;
}

void NativeBeatBoardController::setDraftTitle(const QString& title)
{
    if (title == m_draftTitle)
        return;
    m_draftTitle = title;
    // The draft lives here and not in the script, so the document has to be told that held text
    // has changed. Outside an edit there is nothing to hold and the call is skipped.
    if (m_editing && m_document)
        m_document->heldEdits().textChanged();
}

void NativeBeatBoardController::setDraftNote(const QString& note)
{
    if (note == m_draftNote)
        return;
    m_draftNote = note;
    if (m_editing && m_document)
        m_document->heldEdits().textChanged();
}

void NativeBeatBoardController::setFocusedField(std::optional<EditField> field)
{
    if (field == m_focus)
        return;
    m_focus = std::move(field);
    Q_EMIT changed();
}

void NativeBeatBoardController::setSelected(std::optional<QString> key)
{
    if (key == m_selected)
        return;
    m_selected = std::move(key);
    // Collaborators get the new selection with no drag attached; m_selected must be set before
    // this, as the presence is built from it.
    sendBoardPresence(std::nullopt);
    Q_EMIT changed();
}

bool NativeBeatBoardController::refusedOnSharedScript()
{
    if (!m_document || !m_document->sharedWindow())
        return false;
    DocumentSharedBoard* board = m_document->cards().sharedBoard();
    // A shared script accepts card changes only with a board, a sync and an editable policy
    // together. If one is lacking the answer is a refusal, and boardSaid() keeps the notice from
    // being repeated.
    if (board && board->hasSync() && m_document->sharedWindow()->policy().isEditable())
        return false;
    if (board && !board->boardSaid())
        board->sayCannotEdit();
    return true;
}

void NativeBeatBoardController::startEditing(const QString& key, const QString& title, const QString& note)
{
    setSelected(key);
    m_editing = key;
    m_draftTitle = title;
    m_draftNote = note;
    // The starting text is kept beside the draft, because a shared write passes both the text
    // before and the text after.
    m_draftBase = {title, note};
    if (m_document->sharedWindow())
        m_document->cards().beginBeatText(key);
    // The fields exist once the board has drawn the card in editing; the focus follows on the next turn.
    QTimer::singleShot(0, this, [this, key] {
        // By the next turn the edit may have ended or moved to another card; the focus then stays
        // where it is.
        if (m_editing != key)
            return;
        setFocusedField(EditField{EditField::Part::title, key});
        Q_EMIT focusRequested();
    });
    Q_EMIT changed();
}

void NativeBeatBoardController::createBeat(QPointF canvasPoint)
{
    // The open edit is written before the refusal test, so its text is not left hanging when no
    // new card can be made.
    finishEditing();
    if (!m_document || refusedOnSharedScript())
        return;
    const QPointF at = NativeBeatBoardMetrics::snappedFromCanvas(canvasPoint, scale());
    const QString key = m_document->cards().addBeat(QString(), Vocabulary::text(BeatCardType::Beat), at.x(), at.y());
    // An empty key is taken as no card added, so neither selection nor editing starts.
    if (key.isEmpty())
        return;
    startEditing(key, QString(), QString());
}

void NativeBeatBoardController::beginEditing(const QString& key)
{
    if (m_editing != key)
        finishEditing();
    if (!m_document)
        return;
    if (refusedOnSharedScript()) {
        // A refused card is still selected, but no draft is opened for it.
        setSelected(key);
        return;
    }
    const NativeBeatCard* found = card(key);
    if (!found)
        return;
    // A copy is needed: startEditing emits signals and calls the document, and a reread of the
    // cards would leave the pointer into m_cards dangling.
    const NativeBeatCard copy = *found;
    startEditing(key, copy.title, copy.note);
}

void NativeBeatBoardController::finishEditing()
{
    if (!m_editing || !m_document)
        return;
    const QString old = *m_editing;
    QString key = old;
    DocumentSharedBoard* board = m_document->sharedWindow() ? m_document->cards().sharedBoard() : nullptr;
    if (board) {
        // A shared card can take a new key while it is being edited. With "a" in editing and a map
        // of a to b, the open text edit is moved from "a" to "b" and the text is written to "b".
        const QMap<QString, QString> renamed = board->renamedCards();
        if (const auto found = renamed.constFind(old); found != renamed.cend())
            key = *found;
        if (key != old) {
            auto& edits = board->textEdits();
            if (auto entry = edits.find(old); entry != edits.end()) {
                // Copied out first, since erase makes the iterator invalid.
                DocumentSharedBoard::TextEdit moved = *entry;
                edits.erase(entry);
                edits.insert(key, moved);
            }
        }
    }
    // The edit ends before the write: a write publishes the document, which redraws the board.
    m_editing.reset();
    m_focus.reset();
    // With m_editing already empty, a writeDraft or finishEditing called during the write returns
    // at once, so the text is not written twice.
    const QString title = m_draftTitle, note = m_draftNote;
    if (!m_document->sharedWindow()) {
        // A file script stores trimmed text: " Act one " becomes "Act one". The shared branch
        // passes the text as typed.
        JSONObject values;
        values.insert(u"title"_s, title.trimmed());
        values.insert(u"note"_s, note.trimmed());
        m_document->cards().updateBeat(key, values);
    } else {
        m_document->cards().finishBeatText(key, {m_draftBase.first, title}, {m_draftBase.second, note});
    }
    Q_EMIT changed();
}

void NativeBeatBoardController::writeDraft()
{
    if (!m_editing || !m_document)
        return;
    const QString key = *m_editing;
    if (!m_document->sharedWindow()) {
        // The same values the end of the edit writes; the fields keep what was typed, spaces and all.
        JSONObject values;
        values.insert(u"title"_s, m_draftTitle.trimmed());
        values.insert(u"note"_s, m_draftNote.trimmed());
        m_document->cards().updateBeat(key, values);
        return;
    }
    // A shared card's text edit closes with the text as it stands and opens again from there. Where the
    // board may not change now, or the card took a new key meanwhile, the text waits for the end of the
    // edit, which follows the key and asks again.
    DocumentSharedBoard* board = m_document->cards().sharedBoard();
    if (!board || !board->hasSync() || !m_document->sharedWindow()->policy().isEditable()
        || board->renamedCards().contains(key))
        return;
    const std::pair<QString, QString> base = m_draftBase;
    // The base moves on before the write, so each write covers only what was typed since the last.
    // Opened at "A" and stored at "AB", then ended at "ABC", the title goes out as A to AB and
    // then AB to ABC.
    m_draftBase = {m_draftTitle, m_draftNote};
    m_document->cards().finishBeatText(key, {base.first, m_draftTitle}, {base.second, m_draftNote});
    m_document->cards().beginBeatText(key);
}

void NativeBeatBoardController::clickCard(const QString& key)
{
    // A click on the card being edited leaves its edit open.
    if (m_editing != key)
        finishEditing();
    setSelected(key);
}

void NativeBeatBoardController::selectAdjacent(int step)
{
    if (m_cards.isEmpty())
        return;
    qsizetype index = -1;
    if (m_selected) {
        const auto found = std::find_if(m_cards.cbegin(), m_cards.cend(),
                                        [&](const NativeBeatCard& card) { return card.id == *m_selected; });
        if (found != m_cards.cend())
            index = found - m_cards.cbegin();
    }
    // No selection, or a selected key no longer on the board, leaves -1 and picks the first card
    // whatever the step. Among five cards, index 4 with step 1 gives 5, clamped back to 4.
    index = index < 0 ? 0 : std::clamp<qsizetype>(index + step, 0, m_cards.size() - 1);
    clickCard(m_cards.at(index).id);
}

void NativeBeatBoardController::doubleClickCard(const QString& key)
{
    beginEditing(key);
}

void NativeBeatBoardController::dragBegan(const QString& key)
{
    // Dragging the card already selected keeps its edit open; dragging another ends the edit and
    // selects that card.
    if (m_selected != key) {
        finishEditing();
        setSelected(key);
    }
}

void NativeBeatBoardController::dragMoved(const QString& key, QPointF boardPosition)
{
    // A move is only shown to collaborators. The script is written once, in dragEnded, and not for
    // each step of the drag.
    sendBoardPresence(NativePresence::Board::Dragging{key, boardPosition.x(), boardPosition.y()});
}

void NativeBeatBoardController::dragEnded(const QString& key, QPointF boardPosition)
{
    if (m_document) {
        JSONObject values;
        values.insert(u"x"_s, boardPosition.x());
        values.insert(u"y"_s, boardPosition.y());
        m_document->cards().updateBeat(key, values);
    }
    // A presence without a drag follows the write, which ends the drag for collaborators.
    sendBoardPresence(std::nullopt);
    Q_EMIT changed();
}

void NativeBeatBoardController::recolor(const QString& key, BeatCardColor color)
{
    if (!m_document)
        return;
    JSONObject values;
    values.insert(u"color"_s, Vocabulary::text(color));
    m_document->cards().updateBeat(key, values);
}

void NativeBeatBoardController::deleteFromMenu(const QString& key)
{
    if (m_editing == key) {
        // The edit is dropped without a write, unlike in finishEditing, and before the deletion,
        // so a draft write requested meanwhile finds nothing to store.
        m_editing.reset();
        m_focus.reset();
    }
    if (m_document)
        m_document->cards().deleteBeat(key);
    setSelected(std::nullopt);
    Q_EMIT changed();
}

void NativeBeatBoardController::submitTitle()
{
    if (m_editing)
        setFocusedField(EditField{EditField::Part::note, *m_editing});
}

void NativeBeatBoardController::clickCanvas()
{
    finishEditing();
    setSelected(std::nullopt);
}

void NativeBeatBoardController::newBeatInView(QSizeF viewport)
{
    // The scroll offset is not added: the same point however far the board is scrolled.
    createBeat(QPointF(viewport.width() * 0.5, viewport.height() * 0.5));
}

void NativeBeatBoardController::syncScenes()
{
    // Typed text goes into its card before the scenes are matched against the cards.
    finishEditing();
    if (!m_document)
        return;
    // The document's one analyzer reads again only the elements that changed since it last read the
    // script (the window's metrics ask it after each pause): the same scenes as a reading of the whole.
    const std::shared_ptr<const NativeScreenplayAnalysis> analysis =
        ScreenplayAnalysisMemo::analyzerFor(*m_document)(m_document->model().elements);
    QList<NativeBeatScene> scenes;
    for (const NativeParsedScene& scene : analysis->scenes)
        scenes.append({scene.id, scene.heading, scene.words});
    m_document->cards().syncSceneBeats(scenes);
}

void NativeBeatBoardController::exitCommand()
{
    finishEditing();
    setSelected(std::nullopt);
}

void NativeBeatBoardController::deleteCommand()
{
    // An open edit blocks the command, so it deletes only a card that is selected and not being
    // typed in.
    if (!m_selected || m_editing || !m_document)
        return;
    m_document->cards().deleteBeat(*m_selected);
    setSelected(std::nullopt);
}

void NativeBeatBoardController::hover(QPointF canvasPoint)
{
    if (!presenceSession())
        return;
    const double s = scale();
    // Dividing by the scale makes the position independent of zoom: canvas point (300, 150) at
    // scale 1.5 becomes (200, 100).
    m_pointer = QPointF(canvasPoint.x() / s, canvasPoint.y() / s);
    sendBoardPresence(std::nullopt);
}

void NativeBeatBoardController::acknowledgeRestored(const QString& key)
{
    if (m_document)
        m_document->cards().acknowledgeRestoredCard(key);
}

void NativeBeatBoardController::sendBoardPresence(std::optional<NativePresence::Board::Dragging> dragging)
{
    NativePresenceSession* session = presenceSession();
    if (!session)
        return;
    NativePresence::Board board;
    board.x = m_pointer.x();
    board.y = m_pointer.y();
    // A key longer than the limit is left out and the rest is still sent: 128 UTF-16 units pass,
    // 129 do not. The drag key below follows the same rule.
    if (m_selected && m_selected->size() <= presenceKeyLimit)
        board.selected = m_selected;
    if (dragging && dragging->cardKey.size() <= presenceKeyLimit)
        board.dragging = std::move(dragging);
    NativePresence presence;
    presence.view = NativePresence::View::beatBoard;
    presence.board = board;
    session->updatePresence(presence);
}

void NativeBeatBoardController::appear()
{
    // m_shown pairs appear with disappear, so a repeated call of either does nothing.
    if (!m_document || m_shown)
        return;
    m_shown = true;
    m_document->cards().setCommitBoardDraft([self = QPointer(this)] {
        if (self)
            self->finishEditing();
    });
}

void NativeBeatBoardController::disappear()
{
    if (!m_shown)
        return;
    m_shown = false;
    // The edit is finished while the document is still at hand and before the commit callback is
    // taken back.
    finishEditing();
    if (!m_document)
        return;
    m_document->cards().setCommitBoardDraft({});
    if (NativePresenceSession* session = presenceSession())
        session->updatePresence(NativePresence{});
}
