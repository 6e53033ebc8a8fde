#pragma once

#include "stats/WritingStatsHistory.h"

#include <QWidget>

#include <functional>
#include <memory>

class Defaults;
class QChartView;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class QVariantAnimation;
class WritingStatsStore;

// What the window reads of its script; each read at the moment of use.
struct WritingStatsScript {
    std::function<QString()> documentID;
    std::function<qint64()> words;
    std::function<qint64()> pages; // the model's page total, the one the document records too
};

// The Writing Stats window of one script: four cards, the chart of a metric over a range with the daily
// goal, the session timeout, the welcome panel once, and the goal editor. Every figure is computed from the
// store on each rebuild; nothing is cached. `done` closes the sheet. The welcome and the goal editor come
// and go on a spring (response 0.24 s, damping 0.85): the panel scales from 0.97 as it fades in, the scrim
// darkens and the content behind blurs, and the reverse as they leave.
class WritingStatsView : public QWidget {
    Q_OBJECT

public:
    static constexpr auto onboardingSeenKey = "quirewell.writingStats.onboardingSeen";
    static constexpr auto timeoutKey = "quirewell.writingStats.timeoutMinutes";

    WritingStatsView(WritingStatsScript script, WritingStatsStore& store, Defaults& defaults,
                     std::function<QDateTime()> now, std::function<void()> done, QWidget* parent = nullptr);

    WritingStatsRange range() const { return m_range; }
    bool showsWelcome() const { return m_showsWelcome; }
    bool showsGoalEditor() const { return m_showsGoalEditor; }
    void setMetric(WritingStatsMetric metric);
    void setRange(WritingStatsRange range);
    void openGoalEditor();
    void saveGoals();
    // The goal editor's three fields: pages, words, minutes.
    QLineEdit* goalField(int index) const;
    QChartView* chartView() const { return m_chart; }
    // Whether a panel is still coming or going; the scrim while one is shown or leaving.
    bool isMoving() const;
    QWidget* scrim() const;
    // How far the content is covered: 0 clear, 1 under the full scrim and blur.
    double cover() const { return m_cover; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    void setPanels(bool welcome, bool goalEditor);
    void showMotion(double progress);
    void settleMotion();
    QWidget* statCard(const QString& title, const QString& value, const std::optional<QString>& suffix,
                      QWidget* parent);
    QWidget* chartCard(QWidget* parent);
    void leaveWelcome();
    qint64 timeoutMinutes() const;

    WritingStatsScript m_script;
    WritingStatsStore& m_store;
    Defaults& m_defaults;
    std::function<QDateTime()> m_now;
    std::function<void()> m_done;
    WritingStatsMetric m_metric = WritingStatsMetric::pages;
    WritingStatsRange m_range = WritingStatsRange::day;
    bool m_showsWelcome = false;
    bool m_showsGoalEditor = false;
    bool m_recorded = false;
    QString m_goalTexts[3];
    QWidget* m_main = nullptr;
    QVBoxLayout* m_mainLayout = nullptr;
    QWidget* m_content = nullptr;
    class Scrim;
    class PanelEffect;
    Scrim* m_scrim = nullptr;
    PanelEffect* m_entering = nullptr; // the entering panel's scale and fade
    QVariantAnimation* m_panelMotion = nullptr;
    double m_coverFrom = 0; // how covered the content was when the motion began (0 clear, 1 scrim and blur)
    double m_cover = 0;
    QWidget* m_welcome = nullptr;
    QWidget* m_goalEditor = nullptr;
    QLineEdit* m_fields[3] = {};
    QChartView* m_chart = nullptr;
};
