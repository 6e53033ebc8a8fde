#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class InlineTitlePageField;
class MovableTitlePageImage;
class SpellChecker;
class TitlePageEditorModel;

// The title page as a US-letter sheet at the editor's zoom: the paper, the six fields at the rectangles
// where they print, and the image above them. A click on the paper deselects the image.
class TitlePagePageView : public QWidget {
    Q_OBJECT

public:
    TitlePagePageView(TitlePageEditorModel& model, std::shared_ptr<SpellChecker> checker, QWidget* parent = nullptr);

    // Reads everything from the model again.
    void refresh();

    InlineTitlePageField* field(const QString& key) const { return m_fields.value(key); }
    // Present while the title page holds an image that can be shown.
    MovableTitlePageImage* image() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TitlePageEditorModel& m_model;
    QHash<QString, InlineTitlePageField*> m_fields;
    MovableTitlePageImage* m_image = nullptr;
    double m_scale = 0;
};
