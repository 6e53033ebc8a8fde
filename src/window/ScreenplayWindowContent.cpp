/*
 * Stacks the main column of a script window: banners, scene strip, ruler, then the editor or the
 * beat board in the same place. Signals from the document, the shared tools and the session all
 * lead to refresh, which compares the wanted state with what is shown and changes only the
 * difference, so it can run often. Optional pieces come from makers that may be unset or return
 * null, and then their area stays hidden. The status block and the share progress lie outside the
 * layout and are placed by hand.
 */
#include "window/ScreenplayWindowContent.h"

#include "cloud/sync/CloudScriptStorage.h"
#include "editor/ScreenplayEditorSession.h"
#include "layout/ScreenplayFormatting.h"
#include "document/ScreenplayDocument.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "window/NativeCloudSyncBanners.h"
#include "window/NativeImportBanner.h"
#include "window/ScreenplayDocumentView.h"
#include "window/ScreenplayWindowServices.h"

#include <QFrame>
#include <QVBoxLayout>

namespace {

// Null when no maker is installed or the maker declines; callers test the result before adding it
// to a layout.
QWidget* sharedView(const ScreenplayWindowServices& services, ScreenplayWindowServices::SharedView kind,
                    ScreenplayDocument& document, QWidget* parent)
{
    const auto& make = services.sharedView;
    return make ? make(kind, document, parent) : nullptr;
}

// A piece leaves at once but is deleted later: its own menu action may be what switched it off.
void retire(QPointer<QWidget>& piece)
{
    if (!piece)
        return;
    piece->hide();
    piece->deleteLater();
    // Cleared at once, so a refresh that comes before the deferred deletion sees no piece and can
    // make a new one.
    piece = nullptr;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// The first widget in `area` that takes focus by the keyboard, in the focus chain's order; `area` itself when
// none does.
QWidget* firstFocusableIn(QWidget* area)
{
    // The focus chain is a ring through the whole window, so widgets outside the area are passed
    // over and coming back to the area ends the search.
    for (QWidget* widget = area->nextInFocusChain(); widget && widget != area; widget = widget->nextInFocusChain())
        if (area->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(area)
            && widget->isEnabled())
            return widget;
    return area;
}

} // namespace

ScreenplayWindowContent::ScreenplayWindowContent(ScreenplayDocumentView& view, QWidget* editor, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
    , m_editor(editor)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_bannerBox = new QWidget(this);
    m_banners = new QVBoxLayout(m_bannerBox);
    m_banners->setContentsMargins(0, 0, 0, 0);
    m_banners->setSpacing(0);
    m_column->addWidget(m_bannerBox);

    // The outline strip and the divider under it.
    m_stripArea = new QWidget(this);
    m_stripLayout = new QVBoxLayout(m_stripArea);
    m_stripLayout->setContentsMargins(0, 0, 0, 0);
    m_stripLayout->setSpacing(0);
    // The divider goes in first; the strip is later inserted at index 0 and so lands above it.
    m_stripLayout->addWidget(divider(m_stripArea));
    m_stripArea->hide();
    m_column->addWidget(m_stripArea);

    // The ruler: 18 points high with 7 above and below, on the canvas colour.
    m_rulerArea = new QWidget(this);
    m_rulerArea->setObjectName(QStringLiteral("rulerArea"));
    m_rulerLayout = new QVBoxLayout(m_rulerArea);
    m_rulerLayout->setContentsMargins(0, 7, 0, 7);
    m_rulerArea->setAutoFillBackground(true);
    QPalette canvas = m_rulerArea->palette();
    canvas.setColor(QPalette::Window, ScreenplayFormatting::canvasBackgroundColor(palette()));
    m_rulerArea->setPalette(canvas);
    m_rulerArea->hide();
    m_column->addWidget(m_rulerArea);

    m_editor->setParent(this);
    m_editor->setMinimumWidth(560);
    // The stretch gives the editor the height that the pieces above it leave. The beat board is
    // added with the same stretch, and only one of the two is shown at a time.
    m_column->addWidget(m_editor, 1);

    ScreenplayDocument& document = *view.document();
    ScreenplayEditorSession& session = view.editorSession();
    connect(&document, &ScreenplayDocument::changed, this, &ScreenplayWindowContent::refresh);
    connect(&view.sharedTools(), &DocumentSharedTools::noticeChanged, this, &ScreenplayWindowContent::refresh);
    connect(&session, &ScreenplayEditorSession::viewModeChanged, this, &ScreenplayWindowContent::refresh);
    connect(&session, &ScreenplayEditorSession::barsChanged, this, &ScreenplayWindowContent::refresh);
    // A child of this column but not in its layout: resizeEvent stretches it over the whole area.
    if (const auto& progress = view.services().shareProgress)
        m_shareProgress = progress(document, this);
    refresh();
}

ScreenplayWindowContent::~ScreenplayWindowContent()
{
    // The board ends an open card edit as it goes, which publishes the document: it goes while this
    // column is whole, and the column no longer follows anything by then.
    m_tearingDown = true;
    // As a child the board would be deleted by the base class anyway, but only after this class's
    // members are gone. The flag set above makes refresh return at once when the board's last edit
    // publishes the document.
    delete m_beatBoard.data();
}

void ScreenplayWindowContent::setSceneStripMaker(Maker maker)
{
    m_stripMaker = std::move(maker);
    // The piece from the former maker has to go first, because refresh makes a strip only when
    // there is none. An empty maker leaves the strip switched off.
    retire(m_strip);
    refresh();
}

void ScreenplayWindowContent::setRulerMaker(Maker maker)
{
    m_rulerMaker = std::move(maker);
    retire(m_ruler);
    refresh();
}

QList<NativeImportBanner*> ScreenplayWindowContent::banners() const
{
    // Only direct children count, so a banner nested inside another piece is not listed.
    return m_bannerBox->findChildren<NativeImportBanner*>(Qt::FindDirectChildrenOnly);
}

ScreenplayWindowContent::Notices ScreenplayWindowContent::currentNotices() const
{
    const ScreenplayDocument* document = m_view.document();
    if (!document)
        return {};
    // The cloud banners are for a cloud script opened outside a shared window. The sync pointer is
    // part of the compared value, so its coming, going or replacement also rebuilds the banners.
    const bool cloud = document->storage() == NativeScriptStorage::Cloud && !document->sharedWindow();
    return {document->notices().importNotice(), m_view.sharedTools().notice(), document->notices().storageNotice(),
            document->sharedWindow() != nullptr, cloud ? CloudScriptStorage::syncOf(*document) : nullptr};
}

void ScreenplayWindowContent::refresh()
{
    if (m_tearingDown)
        return;
    // This runs on every change of the script's state: only a change of the notices rebuilds the banners.
    const Notices notices = currentNotices();
    if (notices != m_shownNotices) {
        rebuildBanners(notices);
        m_shownNotices = notices;
    }
    const ScreenplayEditorSession& session = m_view.editorSession();
    const bool strip = session.showsSceneStrip() && m_stripMaker;
    // The strip exists only while it is switched on. If the maker returns null the area stays
    // hidden, and the next refresh asks it again.
    if (strip && !m_strip) {
        m_strip = m_stripMaker(m_stripArea);
        if (m_strip) {
            m_stripLayout->insertWidget(0, m_strip);
            m_strip->show();
        }
    } else if (!strip && m_strip) {
        retire(m_strip);
    }
    const bool showsStrip = strip && m_strip;
    if (m_stripArea->isVisibleTo(this) != showsStrip)
        m_stripArea->setVisible(showsStrip);
    // Runs on each refresh, whether or not notices or strip changed, as it also follows the view
    // mode and the ruler switch.
    refreshPageArea();
}

void ScreenplayWindowContent::rebuildBanners(const Notices& notices)
{
    for (QWidget* old : m_bannerBox->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete old;
    ScreenplayDocument* document = m_view.document();
    if (!document)
        return;
    // The order of adding is the order on screen from the top: shared status, key change, cloud
    // sync, import, shared tools, storage.
    if (notices.shared) {
        using Kind = ScreenplayWindowServices::SharedView;
        for (Kind kind : {Kind::StatusBanner, Kind::KeyChangeNotice}) {
            if (QWidget* piece = sharedView(m_view.services(), kind, *document, m_bannerBox))
                m_banners->addWidget(piece);
        }
    }
    // The callbacks below hold guarded pointers, so one that runs after the document or the view
    // has gone does nothing.
    const QPointer<ScreenplayDocument> target(document);
    const QPointer<ScreenplayDocumentView> view(&m_view);
    if (auto* sync = notices.cloudSync ? CloudScriptStorage::syncOf(*document) : nullptr) {
        m_banners->addWidget(new NativeCloudSyncBanners(
            *sync,
            [target, held = m_view.sharedServices()] {
                // Looked up when the callback runs, so it uses the handler set at that moment and
                // does nothing when there is none.
                const auto& show = held->showEarlierVersions;
                if (target && show)
                    show(*target);
            },
            m_bannerBox));
    }
    if (notices.import) {
        m_banners->addWidget(new NativeImportBanner(
            *notices.import, QStringLiteral("square.and.arrow.down"),
            [target] {
                // Only the notice is cleared here; the banner goes when a refresh finds that the
                // notices differ from those shown.
                if (target)
                    target->notices().setImportNotice(std::nullopt);
            },
            m_bannerBox));
    }
    if (notices.sharedTools) {
        m_banners->addWidget(new NativeImportBanner(
            *notices.sharedTools, QStringLiteral("person.2"),
            [view] {
                if (view)
                    view->sharedTools().setNotice(std::nullopt);
            },
            m_bannerBox));
    }
    if (notices.storage) {
        m_banners->addWidget(new NativeImportBanner(
            *notices.storage, QStringLiteral("exclamationmark.icloud"),
            [target] {
                if (target)
                    target->notices().setStorageNotice(std::nullopt);
            },
            m_bannerBox));
    }
    // Shown now rather than at the layout's next pass, so the column never draws without them.
    // The cloud banners show and hide themselves with their notice.
    for (int i = 0; i < m_banners->count(); ++i) {
        QWidget* banner = m_banners->itemAt(i)->widget();
        if (!qobject_cast<NativeCloudSyncBanners*>(banner))
            banner->show();
    }
    // With no banner the box is hidden and takes no height in the column.
    m_bannerBox->setVisible(m_banners->count() > 0);
}

void ScreenplayWindowContent::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeStatusBlock();
    if (m_shareProgress) {
        m_shareProgress->setGeometry(rect());
        // Raised last, so the progress lies above the status block as well as the column.
        m_shareProgress->raise();
    }
}

void ScreenplayWindowContent::placeStatusBlock()
{
    if (!m_statusBlock)
        return;
    // The hint is cut to the column's size so the block never sticks out. A hint of 400 by 200 in
    // a column of 1000 by 700 is placed at 300, 250.
    const QSize size = m_statusBlock->sizeHint().boundedTo(this->size());
    m_statusBlock->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

// Settles what fills the page area, in a fixed order: shared notices, the board, the visibility of
// each, the keyboard focus, then the ruler, which depends on whether the board is really shown.
void ScreenplayWindowContent::refreshPageArea()
{
    ScreenplayDocument* document = m_view.document();
    if (!document)
        return;
    ScreenplayEditorSession& session = m_view.editorSession();
    // Without a board maker the beat-board mode still shows the editor, so the column is not left
    // empty.
    const bool board = session.viewMode() == NativeEditorViewMode::BeatBoard && m_view.services().beatBoard;
    const bool shared = document->sharedWindow() != nullptr;

    // The shared pieces are made or removed only when the document enters or leaves a shared
    // window; other refreshes leave them as they are.
    if (shared != m_sharedNoticesShown) {
        m_sharedNoticesShown = shared;
        delete m_editorNotice;
        delete m_boardNotice;
        delete m_statusBlock;
        m_editorNotice = m_boardNotice = m_statusBlock = nullptr;
        if (shared) {
            using Kind = ScreenplayWindowServices::SharedView;
            // Drawn over the column, centred; it draws nothing unless the status blocks editing.
            if ((m_statusBlock = sharedView(m_view.services(), Kind::StatusBlock, *document, this))) {
                m_statusBlock->show();
                m_statusBlock->raise();
                placeStatusBlock();
            }
            // Inserting at the editor's index pushes the editor down. With the editor at 3, its
            // notice takes 3 and the editor moves to 4; the board notice then takes 3 as well,
            // above both.
            const int editorAt = m_column->indexOf(m_editor);
            if ((m_editorNotice = sharedView(m_view.services(), Kind::EditorNotice, *document, this)))
                m_column->insertWidget(editorAt, m_editorNotice);
            if ((m_boardNotice = sharedView(m_view.services(), Kind::BoardNotice, *document, this)))
                m_column->insertWidget(m_column->indexOf(m_editorNotice ? m_editorNotice : m_editor), m_boardNotice);
        }
    }
    // Made the first time it is needed and from then on only hidden, unlike the strip and the
    // ruler, so switching views keeps the same board widget.
    if (board && !m_beatBoard) {
        m_beatBoard = m_view.services().beatBoard(*document, session, this);
        if (m_beatBoard)
            m_column->insertWidget(m_column->indexOf(m_editor) + 1, m_beatBoard, 1);
    }
    // A maker that returned null leaves this false, and the editor stays in view.
    const bool showsBoard = board && m_beatBoard;
    // The keys follow what is shown: the script's text hidden behind the board keeps no focus (a letter typed
    // there would land in a script the writer can't see), and takes it back from the board that goes. The
    // focus is read before either hides, which hands it on by itself.
    const QPointer<QWidget> focused = window()->focusWidget();
    const auto holds = [&focused](QWidget* area) {
        return area && focused && (focused == area || area->isAncestorOf(focused));
    };
    if (m_beatBoard && m_beatBoard->isVisibleTo(this) != showsBoard)
        m_beatBoard->setVisible(showsBoard);
    if (m_boardNotice)
        m_boardNotice->setVisible(showsBoard);
    if (m_editorNotice)
        m_editorNotice->setVisible(!showsBoard);
    // Equal means wrong here: the editor has to be visible exactly when the board is not.
    if (m_editor->isVisibleTo(this) == showsBoard)
        m_editor->setVisible(!showsBoard);
    // Focus moves only if it was inside the area that was just hidden; focus elsewhere in the
    // window stays where it is.
    if (showsBoard && holds(m_editor))
        firstFocusableIn(m_beatBoard)->setFocus(Qt::OtherFocusReason);
    else if (!showsBoard && holds(m_beatBoard))
        m_editor->setFocus(Qt::OtherFocusReason);
    // The ruler belongs to the script's text, so showing the board removes it even while its
    // switch is on, and going back makes a new one.
    const bool ruler = !showsBoard && session.showsRuler() && m_rulerMaker;
    if (ruler && !m_ruler) {
        m_ruler = m_rulerMaker(m_rulerArea);
        if (m_ruler) {
            // With the 7-point margins above and below, the ruler area comes to 32 points.
            m_ruler->setFixedHeight(18);
            m_rulerLayout->addWidget(m_ruler);
            m_ruler->show();
        }
    } else if (!ruler && m_ruler) {
        retire(m_ruler);
    }
    const bool showsRuler = ruler && m_ruler;
    if (m_rulerArea->isVisibleTo(this) != showsRuler)
        m_rulerArea->setVisible(showsRuler);
}
