#pragma once

#include "analysis/NativeAnalysisAPI.h"
#include "analysis/NativeAnalysisFinding.h"

#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;
class QVariantAnimation;

// One local finding: the whole row is a button that goes to its place.
class StructuralFindingRow : public QWidget {
    Q_OBJECT

public:
    StructuralFindingRow(const NativeAnalysis::Finding& finding, std::function<void()> onGo, QWidget* parent = nullptr);
    QPushButton* button() const { return m_button; }

private:
    QPushButton* m_button;
};

// Three small buttons that set a note's triage, or clear it with the button of the current state.
class TriageButtons : public QWidget {
    Q_OBJECT

public:
    TriageButtons(NativeAnalysis::FindingState state, std::function<void(NativeAnalysis::FindingState)> onMark,
                  QWidget* parent = nullptr);
};

// One note of the deeper read: a headline that opens to the detail, a suggestion, "Go to It" and triage; a
// context menu with the same actions. Opening and closing are eased out over 0.18 s: the detail fades in as
// it comes down from its top edge while the chevron turns a quarter (and the reverse on closing).
class CraftFindingRow : public QWidget {
    Q_OBJECT

public:
    CraftFindingRow(const NativeAnalysisAPI::ModelFinding& finding, NativeAnalysis::FindingState state, bool isNew,
                    bool expanded, std::function<void(NativeAnalysis::FindingState)> onMark, std::function<void()> onGo,
                    std::function<void(bool)> onExpanded, QWidget* parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    QPushButton* headline() const { return m_headline; }
    QWidget* body() const { return m_body; }
    // The chevron's turn in degrees: 90 while open (pointing down), 0 while closed.
    double chevronAngle() const;
    const QVariantAnimation& motion() const { return *m_motion; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void setExpanded(bool expanded, bool animated);
    void showProgress(double progress);

    NativeAnalysis::FindingState m_state;
    std::function<void(NativeAnalysis::FindingState)> m_onMark;
    std::function<void()> m_onGo;
    std::function<void(bool)> m_onExpanded;
    QPushButton* m_headline;
    class Chevron;
    Chevron* m_chevron;
    QWidget* m_body;
    QGraphicsOpacityEffect* m_bodyFade = nullptr;
    QVariantAnimation* m_motion;
    bool m_expanded = false;
};
