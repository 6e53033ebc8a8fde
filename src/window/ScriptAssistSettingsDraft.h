#pragma once

#include "model/ScreenplayElement.h"
#include "model/ScriptAssistSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The rules of the Script Assist settings sheet, apart from its widgets: a draft of one script's settings,
// the list kind on show and its selected item, and the list actions. Nothing reaches the script until
// the sheet's OK hands `finished()` to the window.
class ScriptAssistSettingsDraft {
public:
    enum class Panel {
        Lists,
        Options
    };

    // Starts on the Lists panel with the Scene Intros list and its first item selected.
    ScriptAssistSettingsDraft(ScriptAssistSettings settings, QList<ScreenplayElement> elements);

    static QString title(ScriptAssistListKind kind);
    // The title without its last letter, in capitals: "CHARACTER".
    static QString singular(ScriptAssistListKind kind);
    static const QList<ScriptAssistListKind>& kinds();

    const ScriptAssistSettings& settings() const { return m_draft; }
    // The options write straight into the draft.
    ScriptAssistSettings& settings() { return m_draft; }

    Panel panel() const { return m_panel; }
    void setPanel(Panel panel) { m_panel = panel; }

    ScriptAssistListKind kind() const { return m_kind; }
    // Another kind selects its first item.
    void setKind(ScriptAssistListKind kind);
    // The list on show.
    QStringList items() const;

    const std::optional<QString>& selection() const { return m_selection; }
    void setSelection(std::optional<QString> selection) { m_selection = std::move(selection); }
    // Renames the selected item at once, in capitals and without tidying the list (OK does that).
    void setSelectedItemText(const QString& text);

    // Scene intros and times have a separator of their own.
    bool showsSeparator() const;
    QString separator() const;
    // An empty text stores the kind's default separator.
    void setSeparator(const QString& text);

    void addNewItem();
    // Appends what the script holds of this kind.
    void rebuild();
    // By code point, no locale rules.
    void alphabetize();
    bool canDelete() const { return m_selection.has_value(); }
    void deleteSelection();

    // Every list in normal form, kinds without a list of their own holding their defaults.
    ScriptAssistSettings finished() const;

private:
    void selectFirst();

    ScriptAssistSettings m_draft;
    QList<ScreenplayElement> m_elements;
    Panel m_panel = Panel::Lists;
    ScriptAssistListKind m_kind = ScriptAssistListKind::SceneIntros;
    std::optional<QString> m_selection;
};
