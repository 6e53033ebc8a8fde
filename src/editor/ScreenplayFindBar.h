#pragma once

#include "editor/ScreenplayTextFinder.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ScreenplayTextView;

// The find bar above the script: a search field with Previous and Next, a replace field with Replace and
// Replace All, the options Match Case and Whole Words (kept in the defaults for every script), and Done.
// The count a Replace All shows stands until the script changes again (an Undo of it included). Return in the search field finds the next occurrence, Shift+Return the previous
// one, Escape closes the bar and gives the script the keyboard back. The searching itself is
// ScreenplayTextFinder's. Its keys (Ctrl+F, Ctrl+G, ...) are the Edit menu's, so that they work wherever
// the keyboard is in the script's window.
class ScreenplayFindBar : public QWidget {
    Q_OBJECT

public:
    explicit ScreenplayFindBar(ScreenplayTextView& view, QWidget* parent = nullptr);

    // Shows the bar, search and replace fields together, with the keyboard in the search field; a
    // selection on one line becomes the search text. Find… and Replace… both open it so.
    void open();
    // Makes a selection on one line the search text, without showing the bar; false when there is none.
    bool useSelection();
    void close();
    void findNext();
    void findPrevious();
    void replace();
    void replaceAll();

    QLineEdit* findField() const { return m_find; }
    QLineEdit* replaceField() const { return m_replace; }
    QPushButton* button(const QString& title) const;
    QLabel* status() const { return m_status; }
    QCheckBox* matchCaseBox() const { return m_matchCase; }
    QCheckBox* wholeWordsBox() const { return m_wholeWords; }
    ScreenplayFindOptions options() const;

    // The defaults keys of the two options.
    static constexpr char matchCaseKey[] = "quirewell.find.matchCase";
    static constexpr char wholeWordsKey[] = "quirewell.find.wholeWords";

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showStatus(const QString& text);
    QCheckBox* optionBox(const QString& title, const char* key);

    QPointer<ScreenplayTextView> m_view;
    QLineEdit* m_find = nullptr;
    QLineEdit* m_replace = nullptr;
    QLabel* m_status = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QCheckBox* m_wholeWords = nullptr;
    bool m_replacing = false; // a Replace All under way: its own change keeps its count
    QList<QPushButton*> m_buttons;
};
