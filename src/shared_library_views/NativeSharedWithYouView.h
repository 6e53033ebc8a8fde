#pragma once

#include <QWidget>

#include <memory>

class NativeSharedClock;
class NativeSharedLibrary;
class NativeSharedNoticeLines;
class NativeSharedOpener;
class NativeSharedOpenMessage;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The "Shared with you" pane: its header, the notice and request lines, the scripts shared with the
// writer (most recently updated first; a click opens one, every row waits while an opening runs) or an
// empty-state panel, and the open message. Each showing marks the new shares read when asked to.
class NativeSharedWithYouView final : public QWidget {
    Q_OBJECT

public:
    NativeSharedWithYouView(NativeSharedLibrary& shared, bool marksRead, std::shared_ptr<NativeSharedOpener> opener,
                            std::shared_ptr<NativeSharedClock> clock = nullptr, QWidget* parent = nullptr);
    ~NativeSharedWithYouView() override;

    // What shows, for tests: the rows' buttons in order (each row's id in its "entryId" property), and
    // whether the empty-state panel shows.
    QList<QPushButton*> rowButtons() const;
    bool showsEmptyState() const;
    NativeSharedNoticeLines* lines() const { return m_lines; }
    NativeSharedOpenMessage* message() const { return m_message; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void redraw();
    void endShowing();

    NativeSharedLibrary& m_shared;
    const bool m_marksRead;
    std::shared_ptr<NativeSharedOpener> m_opener;
    std::shared_ptr<NativeSharedClock> m_clock;
    NativeSharedNoticeLines* m_lines = nullptr;
    QWidget* m_empty = nullptr;
    QScrollArea* m_list = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    NativeSharedOpenMessage* m_message = nullptr;
    // Set when the showing whose marking runs ends: what that marking has not sent stays unsent.
    std::shared_ptr<bool> m_markCancelled;
};
