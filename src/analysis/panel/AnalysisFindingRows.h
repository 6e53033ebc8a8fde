#pragma once

#include "analysis/NativeAnalysisAPI.h"
#include "analysis/NativeAnalysisFinding.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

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
// context menu with the same actions.
class CraftFindingRow : public QWidget {
    Q_OBJECT

public:
    CraftFindingRow(const NativeAnalysisAPI::ModelFinding& finding, NativeAnalysis::FindingState state, bool isNew,
                    bool expanded, std::function<void(NativeAnalysis::FindingState)> onMark, std::function<void()> onGo,
                    std::function<void(bool)> onExpanded, QWidget* parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    QPushButton* headline() const { return m_headline; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void setExpanded(bool expanded);

    NativeAnalysis::FindingState m_state;
    std::function<void(NativeAnalysis::FindingState)> m_onMark;
    std::function<void()> m_onGo;
    std::function<void(bool)> m_onExpanded;
    QPushButton* m_headline;
    QLabel* m_chevron;
    QWidget* m_body;
    bool m_expanded = false;
};
