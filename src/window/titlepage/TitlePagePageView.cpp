/*
 * Shows the page itself at the current zoom, with six text fields and the movable image as child
 * widgets. Their callbacks hand edits to the model, and refresh() pulls text, styles and image
 * back out of it. Page measures are in points and are multiplied by the scale only here.
 */
#include "window/titlepage/TitlePagePageView.h"

#include "layout/ScreenplayFormatting.h"
#include "layout/TitlePagePrintView.h"
#include "window/titlepage/InlineTitlePageField.h"
#include "window/titlepage/MovableTitlePageImage.h"
#include "window/titlepage/TitlePageEditorModel.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// The six fields in their drawing order; only the title is shown in capitals.
const QStringList& fieldKeys()
{
    // Each key serves as the model's field key, the widget's object name and the key in m_fields,
    // so a changed string must change for all three.
    static const QStringList keys{QStringLiteral("title"),  QStringLiteral("credit"),  QStringLiteral("authors"),
                                  QStringLiteral("source"), QStringLiteral("contact"), QStringLiteral("draftDate")};
    return keys;
}

} // namespace

TitlePagePageView::TitlePagePageView(TitlePageEditorModel& model, std::shared_ptr<SpellChecker> checker,
                                     QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setFocusPolicy(Qt::ClickFocus);
    for (const QString& key : fieldKeys()) {
        auto* field = new InlineTitlePageField(checker, this);
        field->setAccessibleName(QStringLiteral("Title page ") + key);
        field->setObjectName(key);
        field->onChange = [this, key](const QString& text) { m_model.setFieldText(key, text); };
        field->onFocus = [this, key] { m_model.focusField(key); };
        field->onUndo = [this] { m_model.undo(); };
        field->onRedo = [this] { m_model.redo(); };
        m_fields.insert(key, field);
    }
    m_image = new MovableTitlePageImage(this);
    m_image->onCommit = [this](const NativeTitlePageImageLayout& layout) { m_model.commitImageLayout(layout); };
    m_image->onSelect = [this](bool selected) { m_model.setImageSelected(selected); };
    m_image->hide();
    refresh();
}

MovableTitlePageImage* TitlePagePageView::image() const
{
    // Null means that no picture is shown. isHidden() looks only at the image's own flag, so the
    // answer also holds before the window is on screen.
    return m_image->isHidden() ? nullptr : m_image;
}

void TitlePagePageView::refresh()
{
    const double scale = m_model.zoom().scale();
    // Geometry depends on the zoom alone and is skipped otherwise. At scale 1.5 the page of 612 ×
    // 792 becomes 918 × 1188.
    if (scale != m_scale) {
        m_scale = scale;
        setFixedSize(QSizeF(612 * scale, 792 * scale).toSize());
        for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
            const QRectF rect = TitlePagePrintView::fieldRect(it.key());
            // Rounds outwards so that no field shrinks: a left edge at 100.4 goes to 100, a right
            // edge at 100.4 to 101.
            it.value()->setGeometry(QRectF(rect.topLeft() * scale, rect.size() * scale).toAlignedRect());
            it.value()->setScale(scale);
        }
    }
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        it.value()->updateField(m_model.fieldText(it.key()), TitlePageEditorModel::placeholder(it.key()),
                                m_model.style(it.key()), it.key() == u"title");
    const QImage& image = m_model.image();
    // A null image covers both a page without an image and one whose image cannot be shown.
    if (image.isNull()) {
        m_image->hide();
    } else {
        m_image->updateImage(image, m_model.imageName(), m_model.imageLayout(), m_model.imageIsSelected(), scale);
        m_image->show();
        // Kept above the fields, so that the picture gets the mouse where they overlap.
        m_image->raise();
    }
}

void TitlePagePageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ScreenplayFormatting::pageBackgroundColor(palette()));
}

void TitlePagePageView::mousePressEvent(QMouseEvent* event)
{
    // A click on the paper only deselects the image; the active field stays as it was.
    m_model.setImageSelected(false);
    // Takes the keyboard from the field being edited.
    setFocus();
    event->accept();
}
