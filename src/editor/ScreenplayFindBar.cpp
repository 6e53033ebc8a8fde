/*
 * Builds the find bar's two rows of controls and turns their clicks and keys into calls on
 * ScreenplayTextFinder. Each action first checks that the view still exists and that there is a
 * search text, and the replacing ones also that the view is editable. The status label holds the
 * last result; a change of the search text, of an option or of the document clears it, except
 * while m_replacing is set. Both option boxes read their state from the defaults and write it back
 * when toggled.
 */
#include "editor/ScreenplayFindBar.h"

#include "editor/ScreenplayTextFinder.h"
#include "editor/ScreenplayTextView.h"
#include "platform/Defaults.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QTextDocument>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

ScreenplayFindBar::ScreenplayFindBar(ScreenplayTextView& view, QWidget* parent)
    : QWidget(parent)
    , m_view(&view)
{
    setObjectName(u"findBar"_s);
    setAutoFillBackground(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);

    m_find = new QLineEdit(this);
    m_find->setPlaceholderText(u"Find"_s);
    m_find->setClearButtonEnabled(true);
    // The filter lets the bar see Return and Escape before the line edit handles them.
    m_find->installEventFilter(this);
    m_replace = new QLineEdit(this);
    m_replace->setPlaceholderText(u"Replace"_s);
    m_replace->setClearButtonEnabled(true);
    m_replace->installEventFilter(this);
    // A screen reader names each field and its clear button; the placeholders only describe.
    const auto name = [](QLineEdit& field, const QString& title) {
        field.setAccessibleName(title);
        // The clear button is a child that exists once setClearButtonEnabled has run, so the
        // naming has to come after it.
        for (QAbstractButton* clear : field.findChildren<QAbstractButton*>())
            clear->setAccessibleName(u"Clear "_s + title);
    };
    name(*m_find, u"Find"_s);
    name(*m_replace, u"Replace"_s);
    m_status = new QLabel(this);
    m_status->setMinimumWidth(90);

    const auto makeButton = [this](const QString& title, void (ScreenplayFindBar::*action)()) {
        auto* button = new QPushButton(title, this);
        button->setAutoDefault(false);
        // A click leaves the keyboard where it was, so the writer can go on typing in the field;
        // Tab still reaches the button.
        button->setFocusPolicy(Qt::TabFocus);
        connect(button, &QPushButton::clicked, this, action);
        m_buttons.append(button);
        return button;
    };
    grid->addWidget(m_find, 0, 0);
    grid->addWidget(makeButton(u"Previous"_s, &ScreenplayFindBar::findPrevious), 0, 1);
    grid->addWidget(makeButton(u"Next"_s, &ScreenplayFindBar::findNext), 0, 2);
    grid->addWidget(m_status, 0, 3);
    grid->addWidget(makeButton(u"Done"_s, &ScreenplayFindBar::close), 0, 4);
    grid->addWidget(m_replace, 1, 0);
    grid->addWidget(makeButton(u"Replace"_s, &ScreenplayFindBar::replace), 1, 1);
    grid->addWidget(makeButton(u"Replace All"_s, &ScreenplayFindBar::replaceAll), 1, 2);
    m_matchCase = optionBox(u"Match Case"_s, matchCaseKey);
    m_wholeWords = optionBox(u"Whole Words"_s, wholeWordsKey);
    auto* options = new QHBoxLayout;
    options->setSpacing(12);
    options->addWidget(m_matchCase);
    options->addWidget(m_wholeWords);
    options->addStretch();
    // The options share the second row and span columns 3 and 4, under the status and Done.
    grid->addLayout(options, 1, 3, 1, 2);
    grid->setColumnStretch(0, 1);
    // The slot writes to m_status, which therefore has to exist before this connection is made.
    connect(m_find, &QLineEdit::textChanged, this, [this] { showStatus({}); });
    // A count stands for the text it replaced: any later change, an Undo of it too, takes it away.
    connect(view.document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_replacing)
            showStatus({});
    });
    hide();
}

QCheckBox* ScreenplayFindBar::optionBox(const QString& title, const char* key)
{
    auto* box = new QCheckBox(title, this);
    box->setFocusPolicy(Qt::TabFocus);
    const QString name = QString::fromLatin1(key);
    // Set before the connection below, so that restoring the stored state neither writes it back
    // nor touches the status. A key with no stored value starts unchecked.
    box->setChecked(Defaults::standard().boolValue(name).value_or(false));
    connect(box, &QCheckBox::toggled, this, [this, name](bool on) {
        Defaults::standard().setBool(name, on);
        showStatus({});
    });
    return box;
}

ScreenplayFindOptions ScreenplayFindBar::options() const
{
    return {m_matchCase->isChecked(), m_wholeWords->isChecked()};
}

// Finds a button by its visible label and gives null when none matches. open() looks up Replace
// and Replace All this way, so those labels must change in both places together.
QPushButton* ScreenplayFindBar::button(const QString& title) const
{
    for (QPushButton* button : m_buttons) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

bool ScreenplayFindBar::useSelection()
{
    if (!m_view)
        return false;
    const QString selected = m_view->textCursor().selectedText();
    // QTextCursor::selectedText gives paragraph ends as U+2029 and breaks inside a paragraph as
    // U+2028, so either one means that the selection spans lines.
    if (selected.isEmpty() || selected.contains(QChar::ParagraphSeparator) || selected.contains(QChar::LineSeparator))
        return false;
    m_find->setText(selected);
    return true;
}

void ScreenplayFindBar::open()
{
    if (m_view) {
        useSelection();
        // Replacing needs a script the writer may change.
        const bool editable = m_view->isEditable();
        m_replace->setEnabled(editable);
        button(u"Replace"_s)->setEnabled(editable);
        button(u"Replace All"_s)->setEnabled(editable);
    }
    show();
    m_find->setFocus(Qt::ShortcutFocusReason);
    m_find->selectAll();
}

// Clearing the status keeps an old result from showing when the bar is opened again.
void ScreenplayFindBar::close()
{
    hide();
    showStatus({});
    if (m_view)
        m_view->setFocus(Qt::OtherFocusReason);
}

// A hit clears the status, a miss shows Not found. An empty search text does nothing and leaves
// the status as it is.
void ScreenplayFindBar::findNext()
{
    if (m_view && !m_find->text().isEmpty())
        showStatus(ScreenplayTextFinder::findNext(*m_view, m_find->text(), false, options()) ? QString()
                                                                                             : u"Not found"_s);
}

void ScreenplayFindBar::findPrevious()
{
    if (m_view && !m_find->text().isEmpty())
        showStatus(ScreenplayTextFinder::findNext(*m_view, m_find->text(), true, options()) ? QString()
                                                                                            : u"Not found"_s);
}

// Reports no result of its own; if the text changes, the contentsChanged connection clears the
// status.
void ScreenplayFindBar::replace()
{
    if (m_view && !m_find->text().isEmpty() && m_view->isEditable())
        ScreenplayTextFinder::replace(*m_view, m_find->text(), m_replace->text(), options());
}

void ScreenplayFindBar::replaceAll()
{
    if (!m_view || m_find->text().isEmpty() || !m_view->isEditable())
        return;
    // The replacements change the document themselves. The flag keeps the contentsChanged slot
    // quiet meanwhile, and it has to drop again afterwards so that the next edit clears the count.
    m_replacing = true;
    const int count = ScreenplayTextFinder::replaceAll(*m_view, m_find->text(), m_replace->text(), options());
    m_replacing = false;
    // A count of 0 reads Not found, 1 reads 1 replaced and 7 reads 7 replaced.
    showStatus(count == 0 ? u"Not found"_s : count == 1 ? u"1 replaced"_s : QString::number(count) + u" replaced"_s);
}

void ScreenplayFindBar::showStatus(const QString& text)
{
    // The contentsChanged slot comes here on each edit of the script, so an unchanged text is not
    // set again.
    if (m_status->text() != text)
        m_status->setText(text);
}

// Catches Escape when a button or check box has the focus; the two fields are served by
// eventFilter.
void ScreenplayFindBar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ScreenplayFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        // Key_Enter is the keypad's key. In the replace field Shift makes no difference; in the
        // search field it reverses the direction.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            if (watched == m_replace)
                replace();
            else
                (key->modifiers() & Qt::ShiftModifier) ? findPrevious() : findNext();
            // Returning true consumes the key, so the line edit does not act on it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
