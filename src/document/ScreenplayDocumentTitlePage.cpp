// Edits of the title page and the Script Assist settings: each replaces one whole part of the model, so
// its undo step keeps the part as it was and replaces it back.
#include "document/ScreenplayDocument.h"

// Returns early on an equal notice, so an image edit that clears a notice already absent sends no
// extra changed(). The notice lies outside the model: setting it makes no undo step and does not
// count as an edit.
void ScreenplayDocument::setTitlePageNotice(std::optional<QString> notice)
{
    if (m_titlePageNotice == notice)
        return;
    m_titlePageNotice = std::move(notice);
    Q_EMIT changed();
}

void ScreenplayDocument::updateTitlePageField(const QString& field, const QString& value)
{
    // A field that has no entry yet is always a change, even to the empty text.
    const QMap<QString, QString> fields = m_model.titlePageFields();
    // The iterator points into `fields`, so the map is held in a local for as long as `stored` is
    // read.
    const auto stored = fields.constFind(field);
    if (stored != fields.cend() && *stored == value)
        return;
    // The edit is made on a copy, because replaceTitlePage() still has to read the old page from
    // m_model for its undo step.
    QuirewellDocumentModel updated = m_model;
    updated.updateTitlePageField(field, value);
    // The title's text also names the script; undo puts back the title page alone.
    replaceTitlePage(updated.titlePage, updated.meta.title);
}

void ScreenplayDocument::updateTitlePageImage(const std::optional<QString>& dataURL,
                                              const std::optional<QString>& name)
{
    // The limit counts the characters of the data URL, not the bytes of the decoded image, and is
    // inclusive: with a limit of 1000, 1000 characters pass and 1001 are refused. Removing the
    // image (no data URL) is never refused here.
    if (const std::optional<qsizetype> limit = m_scriptStorage->titlePageImageLimit();
        limit && dataURL && dataURL->size() > *limit) {
        setTitlePageNotice(QStringLiteral("That image is too large for a shared script."));
        return;
    }
    // Cleared before the comparison below, so that choosing the stored image again still takes
    // away an earlier refusal.
    setTitlePageNotice(std::nullopt);
    const QMap<QString, QString> fields = m_model.titlePageFields();
    // A missing entry reads as no value, not as empty text, so that removing an image that is not
    // there compares equal and changes nothing.
    const auto stored = [&fields](const QString& key) {
        const auto it = fields.constFind(key);
        return it == fields.cend() ? std::optional<QString>() : std::optional<QString>(*it);
    };
    if (stored(QStringLiteral("imageDataUrl")) == dataURL && stored(QStringLiteral("imageName")) == name)
        return;
    QuirewellDocumentModel updated = m_model;
    updated.updateTitlePageImage(dataURL, name);
    replaceTitlePage(updated.titlePage, m_model.meta.title);
}

void ScreenplayDocument::updateTitlePageImageLayout(const NativeTitlePageImageLayout& layout)
{
    // Clamped before the comparison: a layout beyond the page that clamps to the stored one leaves
    // no undo step.
    const NativeTitlePageImageLayout clamped = layout.clampedToPage();
    if (clamped == m_model.titlePageImageLayout())
        return;
    QuirewellDocumentModel updated = m_model;
    updated.updateTitlePageImageLayout(clamped);
    replaceTitlePage(updated.titlePage, m_model.meta.title);
}

void ScreenplayDocument::updateTitlePageStyle(const QString& field, const NativeTitlePageStyle& style)
{
    if (m_model.titlePageStyle(field) == style)
        return;
    QuirewellDocumentModel updated = m_model;
    updated.updateTitlePageStyle(field, style);
    replaceTitlePage(updated.titlePage, m_model.meta.title);
}

// Runs for the edit and again for its undo and redo, since both closures call back into it; each
// therefore goes through the same apply, count and publish steps.
void ScreenplayDocument::replaceTitlePage(const JSONValue& titlePage, const QString& title)
{
    // Undo puts back the title page alone; the script keeps the title it has then.
    const JSONValue previous = m_model.titlePage;
    const quint64 stateBefore = m_history.state();
    const ScriptChange change = apply(ScriptChange::ofTitlePage(titlePage, title, editOrigin()));
    prepareModelForSave();
    updateChangeCount(ChangeKind::Done);
    // No step is pushed where the storage keeps the undo of this part. The closures read the title
    // when they run, not when they are made.
    if (m_scriptStorage->documentKeepsUndo(ScriptChange::Part::TitlePage))
        m_history.push({}, stateBefore, [this, previous] { replaceTitlePage(previous, m_model.meta.title); },
                     [this, titlePage] { replaceTitlePage(titlePage, m_model.meta.title); });
    publish(change);
    fieldChanged();
}

void ScreenplayDocument::updateScriptAssist(const ScriptAssistSettings& settings)
{
    // A script that stores no settings is compared as if it held the defaults, so choosing the
    // defaults there writes nothing.
    const ScriptAssistSettings& current = m_model.scriptAssist ? *m_model.scriptAssist : ScriptAssistSettings::defaults();
    if (settings == current)
        return;
    replaceScriptAssist(settings);
}

// Takes an optional so that undoing the first settings ever stored can put back their absence, not
// a copy of the defaults.
void ScreenplayDocument::replaceScriptAssist(const std::optional<ScriptAssistSettings>& settings)
{
    const std::optional<ScriptAssistSettings> previous = m_model.scriptAssist;
    const quint64 stateBefore = m_history.state();
    const ScriptChange change = apply(ScriptChange::ofScriptAssist(settings, editOrigin()));
    prepareModelForSave();
    updateChangeCount(ChangeKind::Done);
    if (m_scriptStorage->documentKeepsUndo(ScriptChange::Part::ScriptAssist))
        m_history.push({}, stateBefore, [this, previous] { replaceScriptAssist(previous); },
                     [this, settings] { replaceScriptAssist(settings); });
    publish(change);
    fieldChanged();
}
