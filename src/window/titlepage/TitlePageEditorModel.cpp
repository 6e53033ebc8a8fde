/*
 * Carries the title-page editor's actions to the document and reads back what the view shows.
 * Text, style and image edits go through the document's titlePage() object, and the view hears of
 * them only when the document's own signals come back as changed(). Zoom, active field and image
 * selection live here and emit changed() directly. The document is held by a QPointer, which turns
 * null when the document is destroyed, so the methods test it and fall back to empty values or do
 * nothing.
 */
#include "window/titlepage/TitlePageEditorModel.h"

#include "document/ScreenplayDocument.h"
#include "model/NativeTitlePage.h"
#include "window/ScreenplayDocumentExport.h"

#include <QFile>
#include <QFileInfo>
#include <QUndoStack>

namespace {

// image() returns a reference, so the "no picture" answer needs an object that outlives the call;
// one static null image serves for it.
const QImage& nullImage()
{
    static const QImage image;
    return image;
}

} // namespace

TitlePageEditorModel::TitlePageEditorModel(ScreenplayDocument& document, QObject* parent)
    : QObject(parent)
    , m_document(&document)
{
    // The editor shows the title page of the content, and the notice of the document's state.
    connect(&document, &ScreenplayDocument::contentChanged, this, [this](const ScriptChange& change) {
        // Content changes that leave the title page alone are dropped here, so they cost the view
        // no refresh.
        if (change.changes(ScriptChange::Part::TitlePage))
            Q_EMIT changed();
    });
    connect(&document, &ScreenplayDocument::changed, this, &TitlePageEditorModel::changed);
}

ScreenplayDocument* TitlePageEditorModel::document() const
{
    return m_document.data();
}

void TitlePageEditorModel::setZoom(double value)
{
    m_zoom.set(value);
    Q_EMIT changed();
}

void TitlePageEditorModel::zoomIn()
{
    m_zoom.zoomIn();
    Q_EMIT changed();
}

void TitlePageEditorModel::zoomOut()
{
    m_zoom.zoomOut();
    Q_EMIT changed();
}

void TitlePageEditorModel::focusField(const QString& key)
{
    // The view rereads everything on changed(), so focusing the field that is already active must
    // not emit it.
    if (m_activeField == key)
        return;
    m_activeField = key;
    Q_EMIT changed();
}

QString TitlePageEditorModel::fieldText(const QString& key) const
{
    return m_document ? m_document->model().titlePageFields().value(key) : QString();
}

QString TitlePageEditorModel::placeholder(const QString& key)
{
    return NativeTitlePage::placeholders().value(key);
}

NativeTitlePageStyle TitlePageEditorModel::style(const QString& key) const
{
    return m_document ? m_document->model().titlePageStyle(key) : NativeTitlePageStyle{};
}

void TitlePageEditorModel::setFieldText(const QString& key, const QString& text)
{
    if (m_document)
        m_document->titlePage().updateField(key, text);
}

void TitlePageEditorModel::restyle(const std::function<void(NativeTitlePageStyle&)>& change)
{
    if (!m_document)
        return;
    // Changes a copy of the whole style and writes it back, so the other attributes survive:
    // toggling italic on a bold, centred field stores bold, italic and centred.
    NativeTitlePageStyle style = activeStyle();
    change(style);
    // The document drops a style equal to the stored one, so pressing the alignment in force adds no step.
    m_document->titlePage().updateStyle(m_activeField, style);
}

void TitlePageEditorModel::toggleBold()
{
    restyle([](NativeTitlePageStyle& style) { style.bold = !style.bold; });
}

void TitlePageEditorModel::toggleItalic()
{
    restyle([](NativeTitlePageStyle& style) { style.italic = !style.italic; });
}

void TitlePageEditorModel::toggleUnderline()
{
    restyle([](NativeTitlePageStyle& style) { style.underline = !style.underline; });
}

void TitlePageEditorModel::setAlignment(TitlePageAlign align)
{
    restyle([align](NativeTitlePageStyle& style) { style.align = align; });
}

bool TitlePageEditorModel::canRemoveImage() const
{
    if (!m_document)
        return false;
    // as<JSONObject>() yields a null pointer when the title page is not an object, hence the test
    // before any lookup.
    const JSONObject* titlePage = m_document->model().titlePage.as<JSONObject>();
    return titlePage && !titlePage->isEmpty() && titlePage->value(QStringLiteral("imageDataUrl")).is<QString>();
}

const QImage& TitlePageEditorModel::image()
{
    if (!canRemoveImage())
        return nullImage();
    // Both dereferences below rely on canRemoveImage() having just found an object with a string
    // under this key; keep that check first.
    const JSONObject& titlePage = *m_document->model().titlePage.as<JSONObject>();
    return m_images.image(*titlePage.constFind(QStringLiteral("imageDataUrl"))->as<QString>());
}

QString TitlePageEditorModel::imageName() const
{
    const JSONObject* titlePage = m_document ? m_document->model().titlePage.as<JSONObject>() : nullptr;
    if (titlePage) {
        const auto name = titlePage->constFind(QStringLiteral("imageName"));
        // The iterator must be compared with the end before it is read. A missing name, or one
        // that is not a string, gets the general label below.
        if (name != titlePage->cend() && name->is<QString>())
            return *name->as<QString>();
    }
    return QStringLiteral("Title page image");
}

NativeTitlePageImageLayout TitlePageEditorModel::imageLayout() const
{
    return m_document ? m_document->model().titlePageImageLayout() : NativeTitlePageImageLayout{};
}

void TitlePageEditorModel::setImageSelected(bool selected)
{
    // Pressing the paper clears the selection each time, so an unchanged value has to stop here
    // without a refresh.
    if (m_imageIsSelected == selected)
        return;
    m_imageIsSelected = selected;
    Q_EMIT changed();
}

bool TitlePageEditorModel::insertImageFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before a failure, so the error is checked afterwards;
    // otherwise a cut-off file would be inserted as the image.
    if (file.error() != QFileDevice::NoError)
        return false;
    // Only the last part of the path goes along: "/a/b/logo.png" becomes "logo.png".
    insertImage(bytes, QFileInfo(path).fileName());
    // True means that the file was read, not that the document took the image.
    return true;
}

void TitlePageEditorModel::insertImage(const QByteArray& bytes, const QString& fileName)
{
    if (m_document)
        m_document->titlePage().updateImage(TitlePageImageData::dataURL(bytes, fileName), fileName);
    // Selected even when a shared script refuses the image: the banner says why nothing changed.
    setImageSelected(true);
}

void TitlePageEditorModel::removeImage()
{
    if (m_document)
        m_document->titlePage().updateImage(std::nullopt, std::nullopt);
    // Deselects even without a document, so the selection does not outlast the image.
    setImageSelected(false);
}

void TitlePageEditorModel::commitImageLayout(const NativeTitlePageImageLayout& layout)
{
    if (m_document)
        m_document->titlePage().updateImageLayout(layout);
}

std::optional<QString> TitlePageEditorModel::notice() const
{
    return m_document ? m_document->notices().titlePageNotice() : std::nullopt;
}

void TitlePageEditorModel::dismissNotice()
{
    if (m_document)
        m_document->notices().setTitlePageNotice(std::nullopt);
}

void TitlePageEditorModel::undo()
{
    if (m_document && m_document->undoStack()->canUndo())
        m_document->undoStack()->undo();
}

void TitlePageEditorModel::redo()
{
    if (m_document && m_document->undoStack()->canRedo())
        m_document->undoStack()->redo();
}

void TitlePageEditorModel::print()
{
    if (m_document)
        ScreenplayDocumentExport::print(*m_document);
}
