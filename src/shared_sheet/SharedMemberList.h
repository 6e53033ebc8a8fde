#pragma once

#include "shared_sheet/NativeShareSheetRow.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>

#include <functional>

class SharedMemberRow;

// The share sheet's member list as a list view: it holds the rows of the model, and row widgets only for
// the rows in view (made as they scroll in, let go as they scroll out), so that a list of any length costs
// the sheet a screenful of widgets. A row's height is measured once for each look it can have (notices
// and their text); a row whose menu is open stays until the menu closes. With the keyboard on the list, Down
// and Up move the current row (drawn in a tint of the highlight) and Return or Enter opens its menu, as a
// click on its role does.
class SharedMemberList final : public QAbstractScrollArea {
    Q_OBJECT

public:
    using Act = std::function<void(const NativeShareSheetRow& row, NativeMemberAction action)>;

    // Row heights are measured at `rowWidth`, the sheet's width; the list is as tall as its rows up to
    // `tallest`.
    SharedMemberList(int rowWidth, int tallest, Act act, QWidget* parent = nullptr);
    ~SharedMemberList() override;

    // Shows these rows; a widget whose row and busy state did not change is kept.
    void setRows(QList<NativeShareSheetRow> rows, bool busy);
    const QList<NativeShareSheetRow>& rows() const { return m_rows; }
    // The height of every row and the list's margins together.
    int contentHeight() const;
    // The widgets of the rows made now (those in view), in list order.
    QList<SharedMemberRow*> madeRows() const;
    // Whether a made row's menu is open.
    bool menuOpen() const;
    // The row the keyboard is on, or -1.
    int currentRow() const { return m_current; }

    static constexpr int verticalMargin = 4;

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int measure(const NativeShareSheetRow& row);
    SharedMemberRow* make(const NativeShareSheetRow& row);
    void placeRows();
    void updateScrollBar();
    QSize shownSize() const;
    void setCurrent(int index);
    // Opens the current row's menu below its role, as a click there does; nothing for a row without one.
    void openCurrentMenu();

    int m_rowWidth = 0;
    int m_tallest = 0;
    Act m_act;
    QList<NativeShareSheetRow> m_rows;
    bool m_busy = false;
    int m_current = -1;
    QList<int> m_tops; // each row's top within the content, then the content's end
    QHash<int, SharedMemberRow*> m_made;
    QHash<QString, int> m_heights; // by the row's look
};
