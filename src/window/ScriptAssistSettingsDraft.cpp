/*
 * Holds an editable copy of the settings and changes it one list at a time: a list action reads
 * the list of the current kind, alters it, writes it back to the copy and then sets the selection
 * again. The selection is kept as text, not as a row number, so it has to follow each change that
 * could rename or remove its item. Typing a name stores the list as it stands, while the other
 * actions that write a list, and finished(), pass it through setItems().
 */
#include "window/ScriptAssistSettingsDraft.h"

#include "platform/TextCase.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Unicode code-point order: UTF-16 units alone would put U+10000 and above before U+E000.
bool codePointLess(const QString& a, const QString& b)
{
    // U+FFFD is the single unit FFFD and U+10000 starts with the unit D800, so by units U+10000
    // would come first; as whole code points 0xFFFD is less than 0x10000.
    const QList<uint> x = a.toUcs4();
    const QList<uint> y = b.toUcs4();
    return std::lexicographical_compare(x.cbegin(), x.cend(), y.cbegin(), y.cend());
}

} // namespace

ScriptAssistSettingsDraft::ScriptAssistSettingsDraft(ScriptAssistSettings settings, QList<ScreenplayElement> elements)
    : m_draft(std::move(settings))
    , m_elements(std::move(elements))
{
    // The in-class defaults are already in place here, m_kind among them, so this reads the Scene
    // Intros list.
    selectFirst();
}

const QList<ScriptAssistListKind>& ScriptAssistSettingsDraft::kinds()
{
    // The order matters beyond display: the sheet's kind picker turns a row number into a kind by
    // its index in this list.
    static const QList<ScriptAssistListKind> all = {
        ScriptAssistListKind::Characters, ScriptAssistListKind::Extensions, ScriptAssistListKind::SceneIntros,
        ScriptAssistListKind::Locations,  ScriptAssistListKind::Times,      ScriptAssistListKind::Transitions,
    };
    return all;
}

QString ScriptAssistSettingsDraft::title(ScriptAssistListKind kind)
{
    switch (kind) {
    case ScriptAssistListKind::Characters:
        return u"Characters"_s;
    case ScriptAssistListKind::Extensions:
        return u"Extensions"_s;
    case ScriptAssistListKind::SceneIntros:
        return u"Scene Intros"_s;
    case ScriptAssistListKind::Locations:
        return u"Locations"_s;
    case ScriptAssistListKind::Times:
        return u"Times"_s;
    case ScriptAssistListKind::Transitions:
        return u"Transitions"_s;
    }
    return QString();
}

QString ScriptAssistSettingsDraft::singular(ScriptAssistListKind kind)
{
    // Works because each title is a plural ending in one "s": "Scene Intros" gives "SCENE INTRO".
    return TextCase::upper(title(kind).chopped(1));
}

void ScriptAssistSettingsDraft::setKind(ScriptAssistListKind kind)
{
    // Choosing the kind already on show keeps the selection instead of jumping to the first item.
    if (kind == m_kind)
        return;
    m_kind = kind;
    selectFirst();
}

QStringList ScriptAssistSettingsDraft::items() const
{
    return m_draft.items(m_kind);
}

void ScriptAssistSettingsDraft::selectFirst()
{
    const QStringList list = items();
    m_selection = list.isEmpty() ? std::nullopt : std::optional(list.first());
}

void ScriptAssistSettingsDraft::setSelectedItemText(const QString& text)
{
    if (!m_selection)
        return;
    QStringList list = items();
    // The item is found by its text, so a selection that is not in the list renames nothing.
    const qsizetype index = list.indexOf(*m_selection);
    if (index < 0)
        return;
    const QString renamed = TextCase::upper(text);
    list[index] = renamed;
    m_draft.lists.insert(rawValue(m_kind), list);
    // The next keystroke looks the item up by this text, so the selection must follow the rename:
    // typing "int" stores and selects "INT".
    m_selection = renamed;
}

bool ScriptAssistSettingsDraft::showsSeparator() const
{
    return m_kind == ScriptAssistListKind::SceneIntros || m_kind == ScriptAssistListKind::Times;
}

QString ScriptAssistSettingsDraft::separator() const
{
    if (m_kind == ScriptAssistListKind::SceneIntros)
        return m_draft.sceneIntroSeparator;
    if (m_kind == ScriptAssistListKind::Times)
        return m_draft.timeSeparator;
    return QString();
}

void ScriptAssistSettingsDraft::setSeparator(const QString& text)
{
    // Cleared text becomes "." for scene intros and "-" for times; for the other kinds the call
    // does nothing.
    if (m_kind == ScriptAssistListKind::SceneIntros)
        m_draft.sceneIntroSeparator = text.isEmpty() ? u"."_s : text;
    else if (m_kind == ScriptAssistListKind::Times)
        m_draft.timeSeparator = text.isEmpty() ? u"-"_s : text;
}

void ScriptAssistSettingsDraft::addNewItem()
{
    QStringList list = items();
    const QString base = u"NEW "_s + singular(m_kind);
    QString candidate = base;
    // The first name has no number. With "NEW TIME" and "NEW TIME 2" in the list, the loop tries
    // 2, then settles on "NEW TIME 3".
    for (int number = 2; list.contains(candidate); ++number)
        candidate = base + u' ' + QString::number(number);
    list.append(candidate);
    m_draft.setItems(list, m_kind);
    m_selection = candidate;
}

void ScriptAssistSettingsDraft::rebuild()
{
    m_draft.setItems(items() + ScriptAssistSettings::learnedItems(m_kind, m_elements), m_kind);
    selectFirst();
}

void ScriptAssistSettingsDraft::alphabetize()
{
    QStringList list = items();
    std::stable_sort(list.begin(), list.end(), codePointLess);
    m_draft.setItems(list, m_kind);
    selectFirst();
}

void ScriptAssistSettingsDraft::deleteSelection()
{
    if (!m_selection)
        return;
    QStringList list = items();
    // Removes each entry equal to the selection, so duplicates left by a rename go together.
    list.removeAll(*m_selection);
    m_draft.setItems(list, m_kind);
    selectFirst();
}

ScriptAssistSettings ScriptAssistSettingsDraft::finished() const
{
    ScriptAssistSettings settings = m_draft;
    // Works on a copy, so the draft keeps its lists as they were typed.
    for (ScriptAssistListKind kind : kinds())
        settings.setItems(settings.items(kind), kind);
    return settings;
}
