#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <optional>

class QProgressBar;
class QVBoxLayout;
class SupportCodeLine;

// The small controls every encryption screen is built from. Each draws what it is given and calls what
// it is given; none keeps state or reads the encryption controller.

// A system symbol drawn in one colour at a size in points.
class EncryptionSymbol : public QLabel {
    Q_OBJECT

public:
    EncryptionSymbol(const QString& systemImage, int points, const QColor& color, QWidget* parent = nullptr);

    const QString& systemImage() const { return m_systemImage; }
    void setSymbol(const QString& systemImage, const QColor& color);

private:
    QString m_systemImage;
    int m_points;
};

// The title block at the top of every encryption screen: a large symbol in the accent colour, a title
// and a message that wraps within 440 points and is never cut.
class EncryptionSheetHeader : public QWidget {
    Q_OBJECT

public:
    EncryptionSheetHeader(const QString& systemImage, const QString& title, const QString& message,
                          QWidget* parent = nullptr);

    EncryptionSymbol* symbol() const { return m_symbol; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* messageLabel() const { return m_message; }
    void setTexts(const QString& title, const QString& message);

private:
    EncryptionSymbol* m_symbol;
    QLabel* m_title;
    QLabel* m_message;
};

// A static row describing a choice: a symbol, a headline and a detail line.
class EncryptionChoiceRow : public QWidget {
    Q_OBJECT

public:
    EncryptionChoiceRow(const QString& systemImage, const QString& title, const QString& detail,
                        QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }

private:
    QLabel* m_title;
};

// A full-width row that runs its action when clicked anywhere on it: a symbol, a title, a detail line
// and a chevron. It is as clickable as its surroundings let it be.
class EncryptionOptionButton : public QAbstractButton {
    Q_OBJECT

public:
    EncryptionOptionButton(const QString& systemImage, const QString& title, const QString& detail,
                           std::function<void()> action, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title;
};

// A failure: the red message with a warning symbol, and the support code line under it.
class EncryptionErrorText : public QWidget {
    Q_OBJECT

public:
    explicit EncryptionErrorText(QWidget* parent = nullptr);

    // Shown only with a message; the support code line only with a well-formed code.
    void setError(const std::optional<QString>& message, const std::optional<QString>& supportCode);
    QString message() const;
    QLabel* messageLabel() const { return m_message; }
    SupportCodeLine* supportCodeLine() const { return m_supportCode; }

private:
    QLabel* m_message;
    SupportCodeLine* m_supportCode;
};

// A rounded box (radius 10) in the quaternary fill at 45 percent, holding what its caller lays in it.
class EncryptionBox : public QWidget {
    Q_OBJECT

public:
    explicit EncryptionBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The frame of every encryption screen: a column `spacing` points apart, padded 28 points, 540 points
// wide, its height following its content, on the window background.
QVBoxLayout* makeEncryptionScreenFrame(QWidget& screen, int spacing);

// The small indeterminate progress indicator shown while the controller works.
QProgressBar* makeSmallProgress(QWidget* parent = nullptr);
