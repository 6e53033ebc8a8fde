#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class AutocorrectPreferences;
class QCheckBox;
class QTableWidget;
class QToolButton;

// The Autocorrect tab: replacing as the writer types, the table of replacement pairs (every keystroke in
// a cell stores the whole list), and the two Format Assistant switches. The selected row belongs to the
// settings view, so it survives a visit to another tab.
class NativeAutocorrectSettings : public QWidget {
    Q_OBJECT

public:
    NativeAutocorrectSettings(AutocorrectPreferences& preferences, std::optional<QUuid>& selectedReplacementID,
                              QWidget* parent = nullptr);

    QCheckBox* replaceToggle() const { return m_replace; }
    QTableWidget* table() const { return m_table; }
    QToolButton* addButton() const { return m_add; }
    QToolButton* removeButton() const { return m_remove; }
    QCheckBox* scanToggle() const { return m_scan; }
    QCheckBox* askToggle() const { return m_ask; }

private:
    void rebuildTable();
    void refresh();
    void select(const std::optional<QUuid>& id);
    void write(int row, int column, const QString& text);

    QPointer<AutocorrectPreferences> m_preferences;
    std::optional<QUuid>& m_selected;
    QCheckBox* m_replace = nullptr;
    QTableWidget* m_table = nullptr;
    QToolButton* m_add = nullptr;
    QToolButton* m_remove = nullptr;
    QCheckBox* m_scan = nullptr;
    QCheckBox* m_ask = nullptr;
    bool m_rebuilding = false;
};
