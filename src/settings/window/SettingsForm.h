#pragma once

#include <QScrollArea>
#include <QString>

class QCheckBox;
class QLabel;
class QVBoxLayout;

// The grouped form the settings tabs are laid out in: titled sections one under the other, each a
// rounded box of rows, scrolling when the tab is taller than the window.
class SettingsForm : public QScrollArea {
    Q_OBJECT

public:
    explicit SettingsForm(QWidget* parent = nullptr);

    // A new section at the end; its rows go into the layout returned.
    QVBoxLayout* addSection(const QString& title);
    // A section made elsewhere (another area's view), placed as it is.
    void addWidget(QWidget* widget);

    // Shared pieces of the rows.
    static QLabel* secondaryText(const QString& text, QWidget* parent);
    static QLabel* plainText(const QString& text, QWidget* parent);
    // A row with a title at the leading edge and a value at the trailing edge.
    static QWidget* labelledRow(const QString& title, QWidget* value, QWidget* parent);
    static QWidget* labelledRow(const QString& title, const QString& value, QWidget* parent);

private:
    QVBoxLayout* m_column = nullptr;
};

// One section's box.
class SettingsFormBox : public QWidget {
    Q_OBJECT

public:
    explicit SettingsFormBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
