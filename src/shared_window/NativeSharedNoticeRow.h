#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

// One full-width row of the shared status views: a symbol, a text of at most two lines, a flexible
// space and an optional button, on a tinted background. The views set what it shows.
class NativeSharedNoticeRow final : public QWidget {
    Q_OBJECT

public:
    explicit NativeSharedNoticeRow(QWidget* parent = nullptr);

    // `tint` fills the background; `flatButton` draws the button without a border.
    void show(const QString& symbol, const QColor& symbolColor, const QString& text, std::optional<QString> button,
              const QColor& tint, bool flatButton);

    QString text() const { return m_full; }
    // The text as drawn: cut after its second line.
    QString shownText() const;
    QPushButton* button() const { return m_button; }
    QString symbolName() const { return m_symbol; }

Q_SIGNALS:
    void pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayText();

    QLabel* m_symbolLabel = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_button = nullptr;
    QString m_full;
    QString m_symbol;
    QColor m_tint;
};
