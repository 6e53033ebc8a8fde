#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class NativeSharedNoticeRow;
class NativeSharedWindow;
class QLabel;
class QPushButton;

// The status of a shared script in front of the writer, each view drawn from one shared window's
// published values and redrawn when it publishes. Buttons call the window's perform(). Main thread.

// Orange, the colour of warnings and blocking states.
QColor sharedWarningColor();

// In the toolbar, always: the status symbol and label, orange for a warning or blocking state; the
// tooltip is the detail, else the label.
class NativeSharedStatusLabel final : public QWidget {
    Q_OBJECT

public:
    explicit NativeSharedStatusLabel(NativeSharedWindow& window, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QString shownSymbol() const;
    QString shownLabel() const;
    QColor shownColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the label last drew.
    struct Drawn {
        QString symbol;
        QString label;
        QColor color;
        friend bool operator==(const Drawn&, const Drawn&) = default;
    };

    void redraw();
    QPointer<NativeSharedWindow> m_window;
    std::optional<Drawn> m_drawn;
    int m_hintWidth = -1;
};

// Across the top of the content, for a notice or warning with a detail.
class NativeSharedStatusBanner final : public QWidget {
    Q_OBJECT

public:
    explicit NativeSharedStatusBanner(NativeSharedWindow& window, QWidget* parent = nullptr);
    bool shows() const;
    NativeSharedNoticeRow* row() const { return m_row; }

private:
    void redraw();
    QPointer<NativeSharedWindow> m_window;
    NativeSharedNoticeRow* m_row = nullptr;
    // Whether it showed when last redrawn; none before the first.
    std::optional<bool> m_showing;
};

// Over the whole content while the status blocks work: the page canvas colour, and a card with the
// label, the detail and the action's button. Draws nothing, and lets every click through, otherwise.
// While it shows, what lies under it takes no keys (its other children of the same parent are off),
// and the keyboard is on the button, as on a sheet's; it goes back where it was when the card goes.
class NativeSharedStatusBlock final : public QWidget {
    Q_OBJECT

public:
    explicit NativeSharedStatusBlock(NativeSharedWindow& window, QWidget* parent = nullptr);
    ~NativeSharedStatusBlock() override;
    QSize sizeHint() const override;
    bool shows() const { return m_shows; }
    QWidget* card() const { return m_card; }
    QPushButton* button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void redraw();
    void fitCard();
    void cover(bool covering);
    QPointer<NativeSharedWindow> m_window;
    bool m_shows = false;
    // The parts under the card it turned off, and the control the keyboard was on before it came.
    QList<QPointer<QWidget>> m_covered;
    QPointer<QWidget> m_focusBefore;
    bool m_redrawn = false;
    QWidget* m_card = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_detail = nullptr;
    QPushButton* m_button = nullptr;
};

// Above the editor, or above the beat board: the window's notice with a "Dismiss" button, which clears
// it. Takes no room while there is no notice.
class NativeSharedNoticeView : public QWidget {
    Q_OBJECT

public:
    enum class Kind {
        editor,
        board
    };
    NativeSharedNoticeView(Kind kind, NativeSharedWindow& window, QWidget* parent = nullptr);
    bool shows() const;
    NativeSharedNoticeRow* row() const { return m_row; }

private:
    void redraw();
    Kind m_kind;
    QPointer<NativeSharedWindow> m_window;
    NativeSharedNoticeRow* m_row = nullptr;
};

class NativeSharedEditorNotice final : public NativeSharedNoticeView {
public:
    explicit NativeSharedEditorNotice(NativeSharedWindow& window, QWidget* parent = nullptr)
        : NativeSharedNoticeView(Kind::editor, window, parent)
    {}
};

class NativeSharedBoardNotice final : public NativeSharedNoticeView {
public:
    explicit NativeSharedBoardNotice(NativeSharedWindow& window, QWidget* parent = nullptr)
        : NativeSharedNoticeView(Kind::board, window, parent)
    {}
};
