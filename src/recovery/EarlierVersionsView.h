#pragma once

#include "recovery/ScreenplayCalendar.h"
#include "recovery/ScreenplayPageDrawing.h"
#include "recovery/ScreenplayVersion.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class EarlierVersionsList;
class EarlierVersionsModel;
class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ScreenplayPagesPreview;

// The content of a script's Earlier Versions window: on the left the kept versions by day, newest first;
// on the right the chosen version with its kind, date, the pages and the two actions. Every action goes
// through the model; the view only shows it. Return presses "Restore This Version" while it is enabled.
// The list is a view over an `EarlierVersionsList` that the view fills from the model's days.
class EarlierVersionsView : public QWidget {
    Q_OBJECT

public:
    explicit EarlierVersionsView(EarlierVersionsModel* model, ScreenplayPageDrawingMaker makeDrawing = {},
                                 QWidget* parent = nullptr);

    // The clock and calendar the day sections and dates are written with (the current ones by default).
    void setTimeContext(std::function<QDateTime()> now, std::function<ScreenplayCalendar()> calendar);

    static QString kindLabel(ScreenplayVersion::Kind kind);
    static QString pageText(qint64 pages);
    // With the locale's grouping separators: "12,345 words".
    static QString wordText(qint64 words, const QLocale& locale);

    QListView* list() const { return m_list; }
    EarlierVersionsList* rows() const { return m_rows; }
    QPushButton* restoreButton() const { return m_restore; }
    QPushButton* openCopyButton() const { return m_openCopy; }
    // The pages of the chosen version, while its content is shown.
    ScreenplayPagesPreview* preview() const { return m_preview; }
    QString detailMessage() const;
    bool isShowingEmptyList() const;
    bool isShowingProgress() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildList();
    QWidget* buildDetail();
    void rebuildList();
    void showSelection();
    void showDetail();
    void showPreview();
    void updateButtons();

    EarlierVersionsModel* m_model;
    ScreenplayPageDrawingMaker m_makeDrawing;
    std::function<QDateTime()> m_now;
    std::function<ScreenplayCalendar()> m_calendar;
    bool m_syncingSelection = false;

    QStackedWidget* m_listStack = nullptr;
    QListView* m_list = nullptr;
    EarlierVersionsList* m_rows = nullptr;
    QStackedWidget* m_detailStack = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_kind = nullptr;
    QLabel* m_date = nullptr;
    QPushButton* m_openCopy = nullptr;
    QPushButton* m_restore = nullptr;
    QStackedWidget* m_pagesStack = nullptr;
    QProgressBar* m_progress = nullptr;
    ScreenplayPagesPreview* m_preview = nullptr;
};
