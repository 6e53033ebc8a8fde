#pragma once

#include "window/ScriptAssistSettingsDraft.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class ScreenplayDocumentView;

// The sheet in which the writer edits one script's Script Assist settings: the six word lists on one
// panel, the options on the other. It edits a draft (ScriptAssistSettingsDraft); OK hands the whole
// draft to `onSave`, Cancel drops it. 600 × 520 points on the Lists panel, 600 × 450 on Options.
class ScriptAssistSettingsView : public QWidget {
    Q_OBJECT

public:
    ScriptAssistSettingsView(QList<ScreenplayElement> elements, ScriptAssistSettings settings,
                             std::function<void(const ScriptAssistSettings&)> onSave, std::function<void()> onCancel,
                             QWidget* parent = nullptr);

    // The sheet for a script window: opens on the script's stored settings (or the defaults); OK stores
    // the settings in the document with one change, gives them to the editor and closes, through `done`.
    static QWidget* make(ScreenplayDocumentView& view, std::function<void()> done);

    const ScriptAssistSettingsDraft& draft() const { return m_draft; }

private:
    QWidget* makeListsPanel();
    QWidget* makeOptionsPanel();
    void showPanel(ScriptAssistSettingsDraft::Panel panel);
    // Shows the draft's list, selection and separator.
    void refreshLists();
    void refreshSelectionField();

    ScriptAssistSettingsDraft m_draft;
    std::function<void(const ScriptAssistSettings&)> m_onSave;
    std::function<void()> m_onCancel;

    QAbstractButton* m_listsButton = nullptr;
    QAbstractButton* m_optionsButton = nullptr;
    QStackedWidget* m_panels = nullptr;
    QComboBox* m_kindPicker = nullptr;
    QLineEdit* m_itemField = nullptr;
    QLabel* m_separatorLabel = nullptr;
    QLineEdit* m_separatorField = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_deleteButton = nullptr;
    bool m_refreshing = false;
};
