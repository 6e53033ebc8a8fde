#pragma once

#include <QList>
#include <QWidget>

class NavigatorTableModel;
class NavigatorWindowModel;
class NavigatorTabButton;
class QLineEdit;
class QTableView;

// The content of the navigator window: a header bar with the tab control and the search field, a
// divider, and the chosen tab's table, whose first row is the column header and scrolls with the rows.
// The table is a view over a `NavigatorTableModel` that the view fills from the window model after each of
// its changes. A click on a body row runs its action in the model; Locations rows do nothing.
class NavigatorWindowView : public QWidget {
    Q_OBJECT

public:
    explicit NavigatorWindowView(NavigatorWindowModel& model, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    QTableView* table() const { return m_table; }
    NavigatorTableModel* tableModel() const { return m_rows; }

    // Clicks the body row at `row` (0 is the first row under the header), as the pointer would.
    void clickRow(int row);

protected:
    void showEvent(QShowEvent* event) override;
    // The keyboard: Down and Return in the search field, Return and Up in the table.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    // Lays out a table the model made anew (another tab, a message line coming or going).
    void tableReset();
    void rowsInserted(int first, int last);
    void restoreKeyboardRow();
    void showTabChecked();
    void rowClicked(int tableRow);

    NavigatorWindowModel& m_model;
    // By tab, in the tab bar's order.
    QList<NavigatorTabButton*> m_tabs;
    QLineEdit* m_search = nullptr;
    QTableView* m_table = nullptr;
    NavigatorTableModel* m_rows = nullptr;
    bool m_rendering = false;
    bool m_stale = true;
    // The keyboard's row while rows come or go, to keep it there.
    int m_keyboardRow = -1;
};
