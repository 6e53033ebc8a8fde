/*
 * Changes a script's title page by copying the document model, editing the copy and handing the
 * copy's title page to `replace`. Each operation first compares the request with what the model
 * holds and returns when nothing would change, so no empty undo step arises. `replace` is the
 * single way out: it passes the change to the host with one closure for each direction.
 */
#include "document/ScriptTitlePage.h"

#include "document/ScriptNotices.h"
#include "document/ScriptPartHost.h"
#include "model/QuirewellDocumentModel.h"

#include <QMap>

void ScriptTitlePage::updateField(const QString& field, const QString& value)
{
    // A field that has no entry yet is always a change, even to the empty text.
    const QMap<QString, QString> fields = m_host.scriptModel().titlePageFields();
    const auto stored = fields.constFind(field);
    if (stored != fields.cend() && *stored == value)
        return;
    QuirewellDocumentModel updated = m_host.scriptModel();
    updated.updateTitlePageField(field, value);
    // The title's text also names the script; undo puts back the title page alone.
    replace(updated.titlePage, updated.meta.title);
}

void ScriptTitlePage::updateImage(const std::optional<QString>& dataURL, const std::optional<QString>& name)
{
    // The length is counted in UTF-16 units of the data URL's text, and a length equal to the
    // limit still passes. Storage without a limit and an absent data URL skip the check.
    if (const std::optional<qsizetype> limit = m_host.scriptStorage().titlePageImageLimit();
        limit && dataURL && dataURL->size() > *limit) {
        m_host.notices().setTitlePageNotice(QStringLiteral("That image is too large for a shared script."));
        return;
    }
    // Comes before the comparison below, so choosing an accepted image again still takes down an
    // earlier notice.
    m_host.notices().setTitlePageNotice(std::nullopt);
    const QMap<QString, QString> fields = m_host.scriptModel().titlePageFields();
    const auto stored = [&fields](const QString& key) {
        const auto it = fields.constFind(key);
        return it == fields.cend() ? std::optional<QString>() : std::optional<QString>(*it);
    };
    // Compared as optionals: a missing key equals an absent argument but differs from an empty
    // string.
    if (stored(QStringLiteral("imageDataUrl")) == dataURL && stored(QStringLiteral("imageName")) == name)
        return;
    QuirewellDocumentModel updated = m_host.scriptModel();
    updated.updateTitlePageImage(dataURL, name);
    replace(updated.titlePage, m_host.scriptModel().meta.title);
}

void ScriptTitlePage::updateImageLayout(const NativeTitlePageImageLayout& layout)
{
    // Clamped before comparing, so a frame pushed past the page that clamps back to the stored one
    // makes no change.
    const NativeTitlePageImageLayout clamped = layout.clampedToPage();
    if (clamped == m_host.scriptModel().titlePageImageLayout())
        return;
    QuirewellDocumentModel updated = m_host.scriptModel();
    updated.updateTitlePageImageLayout(clamped);
    replace(updated.titlePage, m_host.scriptModel().meta.title);
}

void ScriptTitlePage::updateStyle(const QString& field, const NativeTitlePageStyle& style)
{
    if (m_host.scriptModel().titlePageStyle(field) == style)
        return;
    QuirewellDocumentModel updated = m_host.scriptModel();
    updated.updateTitlePageStyle(field, style);
    replace(updated.titlePage, m_host.scriptModel().meta.title);
}

void ScriptTitlePage::replace(const JSONValue& titlePage, const QString& title)
{
    // Undo puts back the title page alone; the script keeps the title it has then.
    const JSONValue previous = m_host.scriptModel().titlePage;
    // Both closures call `replace` again, so undo and redo take the same path as a first edit. The
    // title pages are captured by value, while the title is read when a closure runs.
    m_host.editField(
        ScriptChange::ofTitlePage(titlePage, title, m_host.editOrigin()),
        [this, previous] { replace(previous, m_host.scriptModel().meta.title); },
        [this, titlePage] { replace(titlePage, m_host.scriptModel().meta.title); });
}
