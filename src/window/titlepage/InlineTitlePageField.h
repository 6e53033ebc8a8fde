#pragma once

#include "model/NativeTitlePageStyle.h"

#include <QString>
#include <QTextEdit>

#include <functional>
#include <memory>

class ContinuousSpellChecking;
class SpellChecker;

// One title-page field edited in place: a plain-text edit without a frame or background, styled as a
// whole by the field's style, with its placeholder drawn while it is empty. Its text lives in the script:
// each change goes out through onChange and comes back through update(). Quotes are substituted and
// spelling is checked as the writer types. Undo and redo are the document's.
class InlineTitlePageField : public QTextEdit {
    Q_OBJECT

public:
    InlineTitlePageField(std::shared_ptr<SpellChecker> checker, QWidget* parent = nullptr);

    std::function<void(const QString&)> onChange;
    std::function<void()> onFocus;
    std::function<void()> onUndo;
    std::function<void()> onRedo;

    // Brings the field in line with the stored values; changes made here are not reported.
    void updateField(const QString& text, const QString& placeholder, const NativeTitlePageStyle& style,
                     bool uppercase);
    // Screen points per page point.
    void setScale(double scale);

    QString placeholder() const { return m_placeholder; }
    ContinuousSpellChecking& spelling() const { return *m_spelling; }

    // The font and the text format a style gives at a scale: the screenplay font with the style's weight
    // and slant, the label colour, underline and strike-through as set.
    static QTextCharFormat textFormat(const NativeTitlePageStyle& style, double scale, const QPalette& palette);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void textWasChanged();
    void applyStyle();

    ContinuousSpellChecking* m_spelling = nullptr;
    NativeTitlePageStyle m_style;
    QString m_placeholder;
    bool m_uppercase = false;
    bool m_updating = false;
    bool m_styled = false;
    double m_scale = 1;
    QString m_reported;
};
