#pragma once

#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentMetrics.h"
#include "navigator/ElementStretchSince.h"
#include "navigator/NavigatorInsightContent.h"
#include "navigator/NavigatorPageEstimates.h"
#include "navigator/NavigatorTab.h"
#include "navigator/NavigatorTableModel.h"
#include "navigator/NativeScreenplayAnalysis.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

// What the navigator window shows of one script and what its rows do, kept apart from the widgets: the
// chosen tab and the search text, a metrics object of its own that analyses the script a quarter of a
// second after its elements stop changing, the page estimates, and the rows of each table filtered by
// the search. A click on a row goes to its element: the document window of this script moves its editor
// there and comes to the front. Main thread only.
class NavigatorWindowModel : public QObject {
    Q_OBJECT

public:
    struct Services {
        // Asks the document window of `document` to move its editor to the element (the go-to-element
        // notification).
        std::function<void(ScreenplayDocument* document, qint64 elementID)> goToElement;
        // The writing insights and their switch; without one, insights are on and none are found.
        QPointer<NavigatorInsightSource> insights;
        // The metrics' clock and watchdog (their analysis is always the local one).
        ScreenplayDocumentMetrics::Measures measures;
    };

    // One body row: its cells by column, the element a click goes to (none: not clickable) and, for a
    // script note, the colour of its dot; the navigator's table model shows them as they are.
    using Row = NavigatorTableModel::Row;

    NavigatorWindowModel(ScreenplayDocument& document, Services services, QObject* parent = nullptr);
    ~NavigatorWindowModel() override;

    ScreenplayDocument* document() const { return m_document; }
    ScreenplayDocumentMetrics* metrics() const { return m_metrics; }

    NavigatorTab tab() const { return m_tab; }
    void setTab(NavigatorTab tab);
    QString query() const { return m_query; }
    void setQuery(const QString& query);

    // The rows of each table after the search, in the order of their source.
    QList<Row> sceneRows() const;
    QList<Row> characterRows() const;
    QList<Row> tagRows() const;
    // Script notes first, then note elements.
    QList<Row> noteRows() const;
    // The insights the Worth a Look table lists: none while insights are off.
    QList<NavigatorInsight> insights() const;
    bool intelligenceEnabled() const;
    NavigatorInsightContent insightContent() const;
    // The rows of one of the first four tabs.
    QList<Row> rows(NavigatorTab tab) const;

    // The page on which an element starts, for the Page column.
    int page(qint64 elementID) const;
    // Goes to the element: the notification for this script's document window, then that window comes
    // to the front.
    void jump(qint64 elementID);
    // A click on the Worth a Look row at `position`: goes to the first element of its insight, if any.
    void selectInsight(qsizetype position);

    // The colour of a script note's dot, from the note's colour text.
    static QColor noteColor(const QString& color);
    // Whether a row with these searched texts stays under the query.
    static bool matches(const QString& query, const QStringList& texts);

Q_SIGNALS:
    // Anything the tables show changed (tab, search, analysis, the script, the insights switch).
    void changed();

private:
    void contentChanged(const ScriptChange& change);
    const NativeScreenplayAnalysis& analysis() const;
    Row sceneRow(const NativeParsedScene& scene) const;

    QPointer<ScreenplayDocument> m_document;
    Services m_services;
    ScreenplayDocumentMetrics* m_metrics = nullptr;
    NavigatorPageEstimates m_pages;
    ScreenplayElementList m_elements;
    QList<ScreenplayScriptNote> m_notes; // as the tables last showed them
    ElementStretchSince m_stretch;       // what changed since the page estimates read m_elements
    NavigatorTab m_tab = NavigatorTab::scenes;
    QString m_query;
    // The scene rows last made with no query, one a scene, and what they were made from: the next
    // analysis makes again only the rows of the scenes it changed (a letter's pause costs a chunk of
    // rows, not the whole table), as long as no page moved.
    struct KeptSceneRows {
        NativeParsedSceneList scenes;
        qint64 pagesVersion = -1;
        QList<Row> rows;
    };
    mutable KeptSceneRows m_keptSceneRows;
    qint64 m_pagesVersion = 0;
};
