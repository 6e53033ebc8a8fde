#pragma once

#include <QWidget>

class NativeListenModel;

// The cast of a reading: the narrator's row, then one row per speaking character, each with its avatar,
// its name and lines, the voice that reads it (a menu of every offered voice) and a sample button.
// Empty without a cast. Every action is a call into the model.
class NativeListenCastSection : public QWidget {
    Q_OBJECT

public:
    explicit NativeListenCastSection(NativeListenModel& model, QWidget* parent = nullptr);
};

// The round badge of a row: the book for the narrator, else the first letter of what tells the voice apart in the
// row's tint (seven tints by the part's position).
class NativeListenVoiceAvatar : public QWidget {
    Q_OBJECT

public:
    NativeListenVoiceAvatar(QString letter, bool isNarrator, int order, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {28, 28}; }
    static QColor tint(int order);
    const QString& letter() const { return m_letter; }
    bool isNarrator() const { return m_isNarrator; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_letter;
    bool m_isNarrator;
    int m_order;
};
