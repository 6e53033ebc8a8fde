#pragma once

#include <QPointer>
#include <QWidget>

class NativeListenAndAnalysisPreferences;
class QCheckBox;
class QLabel;

// "Listen and Analysis": the one switch for the two features that send script text, what it applies
// to (this computer or the account), and why the last save to the account failed. Only shows and
// forwards: the opt-in holds every rule.
class ListenAndAnalysisSettingsSection : public QWidget {
    Q_OBJECT

public:
    static QString explanation();
    static QString scopeText(bool followsAccount);
    static QString offOnThisComputerText();

    explicit ListenAndAnalysisSettingsSection(NativeListenAndAnalysisPreferences& preferences,
                                              QWidget* parent = nullptr);

    QCheckBox* toggle() const { return m_toggle; }
    QLabel* scopeLabel() const { return m_scope; }
    QLabel* offHereLabel() const { return m_offHere; }
    QWidget* errorRow() const { return m_errorRow; }
    QLabel* errorLabel() const { return m_error; }

private:
    void refresh();

    QPointer<NativeListenAndAnalysisPreferences> m_preferences;
    QCheckBox* m_toggle = nullptr;
    QLabel* m_scope = nullptr;
    QLabel* m_offHere = nullptr;
    QWidget* m_errorRow = nullptr;
    QLabel* m_error = nullptr;
};
