#pragma once

#include "model/ScreenplayScriptNote.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The form in which the writer reads and changes one script note: who wrote it and when it last
// changed, its title and body, its colour and type, delete, and a step to the previous or next note.
// It edits its own copy of the note, seeded once, and reports every change through its callbacks; it
// knows nothing of the text view or the document. One form shows one note for its whole life.
class NativeScriptNoteEditor : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize formSize{430, 360};
    // The type menu's options: label and stored value.
    static const QList<std::pair<QString, QString>>& typeOptions();

    // `now` is the clock commits stamp the note with; none reads the system's.
    NativeScriptNoteEditor(ScreenplayScriptNote note, std::function<void(const ScreenplayScriptNote&)> onChange,
                           std::function<void()> onDelete, std::function<void(int)> onNavigate,
                           std::function<QDateTime()> now = {}, QWidget* parent = nullptr);

    const ScreenplayScriptNote& note() const { return m_note; }
    // The author line: the note's writer, or the current user's full name when it names none.
    QString authorText() const;
    // The date line: the update time in the user's locale, or the stored text when it is not a full
    // ISO 8601 date and time with a zone and without fractional seconds.
    QString dateLabel() const;
    static QString dateLabel(const QString& updatedAt);
    // Stamps the note with the current time and reports it.
    void commit();
    // Chooses a colour as the colour menu's item does.
    void chooseColor(const QString& hex);

    // The form's controls, for the host's focus and for tests.
    QLineEdit* titleField() const { return m_title; }
    QPlainTextEdit* bodyEditor() const { return m_body; }
    QComboBox* typeMenu() const { return m_type; }
    QToolButton* colorButton() const { return m_colorButton; }
    QToolButton* deleteButton() const { return m_delete; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }

private:
    void refreshColor();

    ScreenplayScriptNote m_note;
    std::function<void(const ScreenplayScriptNote&)> m_onChange;
    std::function<void()> m_onDelete;
    std::function<void(int)> m_onNavigate;
    std::function<QDateTime()> m_now;

    QLineEdit* m_title = nullptr;
    QPlainTextEdit* m_body = nullptr;
    QComboBox* m_type = nullptr;
    QToolButton* m_colorButton = nullptr;
    QToolButton* m_delete = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QLabel* m_date = nullptr;
};
