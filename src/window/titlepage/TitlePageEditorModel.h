#pragma once

#include "layout/TitlePageImageData.h"
#include "layout/TitlePageZoom.h"
#include "model/NativeTitlePageImageLayout.h"
#include "model/NativeTitlePageStyle.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class ScreenplayDocument;

// The title-page editor's state and actions, without a window: the zoom, the field the styling buttons
// act on, whether the image is selected, and every edit, which goes to the document. Everything shown is
// read from the document's model when asked; the model keeps no copy of the title page.
class TitlePageEditorModel : public QObject {
    Q_OBJECT

public:
    explicit TitlePageEditorModel(ScreenplayDocument& document, QObject* parent = nullptr);

    ScreenplayDocument* document() const;

    // --- Zoom ---
    const TitlePageZoom& zoom() const { return m_zoom; }
    void setZoom(double value);
    void zoomIn();
    void zoomOut();

    // --- Fields ---
    QString activeField() const { return m_activeField; }
    // A field began editing: the styling buttons act on it from now on.
    void focusField(const QString& key);
    QString fieldText(const QString& key) const;
    static QString placeholder(const QString& key);
    NativeTitlePageStyle style(const QString& key) const;
    NativeTitlePageStyle activeStyle() const { return style(m_activeField); }
    void setFieldText(const QString& key, const QString& text);

    // --- Styling the active field ---
    void toggleBold();
    void toggleItalic();
    void toggleUnderline();
    void setAlignment(TitlePageAlign align);

    // --- Image ---
    // Whether the title page holds an image member to remove (shown or not).
    bool canRemoveImage() const;
    // The picture to show, or a null image when none can be shown.
    const QImage& image();
    QString imageName() const;
    NativeTitlePageImageLayout imageLayout() const;
    bool imageIsSelected() const { return m_imageIsSelected; }
    void setImageSelected(bool selected);
    // Reads the file and inserts it; a file that cannot be read changes nothing. True when read.
    bool insertImageFile(const QString& path);
    void insertImage(const QByteArray& bytes, const QString& fileName);
    void removeImage();
    void commitImageLayout(const NativeTitlePageImageLayout& layout);
    int imageDecodeCount() const { return m_images.decodeCount(); }

    // --- Notice, undo, printing ---
    std::optional<QString> notice() const;
    void dismissNotice();
    void undo();
    void redo();
    void print();

Q_SIGNALS:
    // The document or the editor's own state changed: the view reads everything again.
    void changed();

private:
    void restyle(const std::function<void(NativeTitlePageStyle&)>& change);

    QPointer<ScreenplayDocument> m_document;
    TitlePageZoom m_zoom;
    QString m_activeField = QStringLiteral("title");
    bool m_imageIsSelected = false;
    TitlePageImageCache m_images;
};
