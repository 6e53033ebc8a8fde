#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <optional>
#include <QWidget>

class NavigatorWindowModel;
class NavigatorTabButton;
class QLineEdit;
class QTableWidget;

// The content of the navigator window: a header bar with the tab control and the search field, a
// divider, and the chosen tab's table, whose first row is the column header and scrolls with the rows.
// A click on a body row runs its action in the model; Locations rows do nothing.
class NavigatorWindowView : public QWidget {
    Q_OBJECT

public:
    explicit NavigatorWindowView(NavigatorWindowModel& model, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    QTableWidget* table() const { return m_table; }

    // Clicks the body row at `row` (0 is the first row under the header), as the pointer would.
    void clickRow(int row);

protected:
    void showEvent(QShowEvent* event) override;
    // The keyboard: Down and Return in the search field, Return and Up in the table.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the table shows; a render that would show the same leaves the table alone.
    struct Shown {
        int tab = -1;
        QList<QStringList> cells;
        QList<std::optional<QColor>> dots;
        std::optional<QString> message;
        friend bool operator==(const Shown&, const Shown&) = default;
    };

    void render();
    void showTabChecked();
    void rowClicked(int tableRow);

    NavigatorWindowModel& m_model;
    // By tab, in the tab bar's order.
    QList<NavigatorTabButton*> m_tabs;
    QLineEdit* m_search = nullptr;
    QTableWidget* m_table = nullptr;
    bool m_rendering = false;
    bool m_stale = true;
    Shown m_shown;
};
