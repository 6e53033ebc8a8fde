#pragma once

#include "navigator/NavigatorTab.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class NavigatorWindowModel;
class QButtonGroup;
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

private:
    void render();
    void rowClicked(int tableRow);

    NavigatorWindowModel& m_model;
    QButtonGroup* m_tabs = nullptr;
    QLineEdit* m_search = nullptr;
    QTableWidget* m_table = nullptr;
    bool m_rendering = false;
    // What the table shows now. The model changes on every edit, and most edits leave every row as it was;
    // a table of the same shape has only its changed cells set again.
    struct Shown {
        NavigatorTab tab{};
        QList<QStringList> cells;
        QList<std::optional<QColor>> dots;
        std::optional<QString> message;
    };
    std::optional<Shown> m_shown;
};
