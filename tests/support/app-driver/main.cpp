// quirewell-app-driver: the whole application as the program starts it (QuirewellApp, launch), offscreen, in the
// home the test gave it (HOME, the XDG folders, XDG_RUNTIME_DIR) and talking to the service at
// QUIREWELL_API_URL. Its keyring is a private file in that home; links for the browser are kept, not opened.
// It reads one command per line on stdin and answers each with one line on stdout ("ok …" or "error …"); its
// first line is "ready <process id>". Input goes through QTest, as a writer's presses and keys would.
//
//   windows?                      the visible windows, "Class: title", joined by " || "
//   texts? [title]                the visible texts (labels, buttons, fields) of that window (or all), " | "
//   shown? <text>                 "1" when a visible widget shows text containing it, else "0"
//   accessible? <prefix>          the whole accessible name of the first visible widget whose name starts so
//   script? <title>               the lines of the script's text view in that window, joined by " | "
//   browser?                      the link handed to the browser last, or "none"
//   click <text>                  clicks the visible, enabled button whose text or accessible name is that
//                                 (else a text-less button, a list's row, with a label inside that shows it)
//   item <text>, open-item <text> clicks / double-clicks the row of a visible list that shows that text (or
//                                 whose row widget holds a label that reads so)
//   choose <button> => <item>     triggers the item of the menu that the visible button of that text or
//                                 accessible name pops up (a member row's role menu), without showing it
//   menu <text>                   triggers the enabled menu command of that text (the key window's menu bar)
//   focus <name>                  focuses the visible field of that accessible name, placeholder, object name or
//                                 class (a script's text view: ScreenplayTextView)
//   paste <text>                  puts the text on the clipboard and pastes it into the focused widget (Ctrl+V)
//   type <text>, key <keys>       keys into the focused widget (key: a key sequence, "Return", "Ctrl+S")
//   state?, away, back            the application's state ("active"); the writer leaves for another program
//                                 and comes back (the application's state change as the desktop tells it)
//   return-due?                   "1" once a return to the application would refresh the shared-with-you list
//                                 (returns within 5 s of the last one it handled are ignored), else "0"
//   raise <title>                 activates the first visible window whose title contains that
//   open <path>                   opens the file as one handed to the running application (a second launch's)
//   wait <query> => <answer>      asks again on every turn until the answer reads so (60 s)
//   wait <query> != <answer>      … until it reads otherwise, and answers that
//   stamp-words <pattern>         from now on stamps, on the machine's monotonic clock (ns), the first paint of
//                                 the focused window's script that shows each word matching the pattern
//   words-painted?                every word stamped so far, "word=stamp" separated by spaces
//   png <path> [title]            a picture of that window (the active one, else the newest shown; "popup":
//                                 the open popup, a share sheet)
//   quit                          "ok", then the application ends (also at the end of stdin)
#include "BrowserCatcher.h"
#include "support/shared-harness/SharedHarnessWordPaints.h"
#include "support/line-commands/LineCommandRunner.h"
#include "support/peer/FileKeychain.h"

#include "app/QuirewellApp.h"
#include "app/QuirewellAssembly.h"
#include "app/QuirewellOpenRequest.h"
#include "app/QuirewellSharedLibrary.h"
#include "platform/PluralText.h"
#include "shared_library/NativeSharedLibrary.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <QCoro/QCoroTimer>

#include <chrono>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QString ok(const QString& text = {})
{
    return text.isEmpty() ? u"ok"_s : u"ok "_s + text;
}

QString error(const QString& text)
{
    return u"error "_s + text;
}

QString plain(QString text)
{
    text.remove(u'&');
    return text.simplified();
}

QList<QWidget*> visibleWindows()
{
    QList<QWidget*> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            windows.append(window);
    return windows;
}

// The window the writer looks at: the active one, else the newest visible one.
QWidget* currentWindow()
{
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible())
        return active;
    const QList<QWidget*> windows = visibleWindows();
    return windows.isEmpty() ? nullptr : windows.last();
}

QWidget* windowTitled(const QString& title)
{
    if (title.isEmpty())
        return currentWindow();
    // A popup, a sheet that hangs modal from its window, or the popover of a window (the share sheet, a
    // tool window of its own).
    if (title == "popup"_L1) {
        if (QWidget* popup = QApplication::activePopupWidget())
            return popup;
        if (QWidget* modal = QApplication::activeModalWidget())
            return modal;
        const QList<QWidget*> windows = visibleWindows();
        for (auto it = windows.crbegin(); it != windows.crend(); ++it)
            if ((*it)->windowType() == Qt::Tool)
                return *it;
        return nullptr;
    }
    for (QWidget* window : visibleWindows())
        if (window->windowTitle().contains(title))
            return window;
    return nullptr;
}

// Every visible widget, the current window's first.
QList<QWidget*> visibleWidgets(QWidget* onlyIn = nullptr)
{
    QList<QWidget*> windows = onlyIn ? QList<QWidget*>{onlyIn} : visibleWindows();
    if (!onlyIn)
        if (QWidget* current = currentWindow()) {
            windows.removeAll(current);
            windows.prepend(current);
        }
    QList<QWidget*> widgets;
    for (QWidget* window : windows) {
        widgets.append(window);
        for (QWidget* child : window->findChildren<QWidget*>())
            if (child->isVisible())
                widgets.append(child);
    }
    return widgets;
}

QString shownText(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        return plain(label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return plain(button->text());
    if (auto* field = qobject_cast<QLineEdit*>(widget))
        return field->text();
    if (auto* box = qobject_cast<QGroupBox*>(widget))
        return box->title();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget))
        return edit->toPlainText().simplified();
    if (auto* edit = qobject_cast<QTextEdit*>(widget))
        return edit->toPlainText().simplified();
    return {};
}

QStringList itemTexts(QAbstractItemView* view, const QModelIndex& parent = {})
{
    QStringList texts;
    QAbstractItemModel* model = view->model();
    if (!model)
        return texts;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        texts.append(index.data(Qt::DisplayRole).toString().simplified());
    }
    return texts;
}

QModelIndex itemShowing(QAbstractItemView* view, const QString& text)
{
    QAbstractItemModel* model = view->model();
    if (!model)
        return {};
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        // A row may show a widget of its own: a sidebar label, whose accessible name is what it shows, or a row
        // of labels (a cloud library row: title, pages, time).
        const QWidget* shown = view->indexWidget(index);
        if (index.data(Qt::DisplayRole).toString().contains(text)
            || index.data(Qt::AccessibleTextRole).toString().contains(text)
            || (shown && shown->accessibleName().contains(text)))
            return index;
        if (shown)
            for (const QLabel* label : shown->findChildren<QLabel*>())
                if (label->isVisible() && plain(label->text()) == text)
                    return index;
    }
    return {};
}

QString texts(QWidget* window)
{
    QStringList found;
    for (QWidget* widget : visibleWidgets(window)) {
        const QString text = shownText(widget);
        if (!text.isEmpty())
            found.append(text);
        if (auto* view = qobject_cast<QAbstractItemView*>(widget))
            for (const QString& item : itemTexts(view))
                if (!item.isEmpty())
                    found.append(u"["_s + item + u"]"_s);
    }
    return found.join(u" | "_s);
}

QAction* menuCommand(const QString& text)
{
    QList<QMenuBar*> bars;
    if (QWidget* current = currentWindow())
        bars = current->findChildren<QMenuBar*>();
    for (QWidget* window : QApplication::topLevelWidgets())
        bars.append(window->findChildren<QMenuBar*>());
    for (QMenuBar* bar : bars)
        for (QMenu* menu : bar->findChildren<QMenu*>()) {
            // A menu fills its states as it is about to show, as it does when the writer opens it.
            Q_EMIT menu->aboutToShow();
            for (QAction* action : menu->actions())
                if (!action->menu() && plain(action->text()) == text && action->isEnabled())
                    return action;
        }
    return nullptr;
}

class Driver {
public:
    Driver()
    {
        QDesktopServices::setUrlHandler(u"http"_s, &m_browser, "open");
        QDesktopServices::setUrlHandler(u"https"_s, &m_browser, "open");
        m_app.launch(QuirewellOpenRequest{});
    }

    QCoro::Task<QString> run(QString name, QString argument)
    {
        if (name == "wait"_L1) {
            // "=>": until the answer reads so; "!=": until it reads otherwise (the answer then).
            const bool until = argument.contains(u" => "_s);
            const qsizetype split = until ? argument.indexOf(u" => "_s) : argument.indexOf(u" != "_s);
            if (split < 0)
                co_return error(u"wait needs \" => \" or \" != \""_s);
            const QString query = argument.left(split).trimmed();
            const QString wanted = argument.mid(split + 4).trimmed();
            const QDeadlineTimer deadline(60'000);
            QString last;
            while (true) {
                last = answerTo(query.section(u' ', 0, 0), query.section(u' ', 1).trimmed());
                if ((last == ok(wanted)) == until && !last.startsWith(u"error "_s))
                    co_return last;
                if (deadline.hasExpired())
                    co_return error(u"waited for "_s + wanted + u", last: "_s + last);
                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            }
        }
        co_return answerTo(name, argument);
    }

private:
    QString answerTo(const QString& name, const QString& argument)
    {
        if (name == "windows?"_L1) {
            QStringList windows;
            for (QWidget* window : visibleWindows())
                windows.append(QString::fromLatin1(window->metaObject()->className()) + u": "_s
                               + window->windowTitle());
            return ok(windows.join(u" || "_s));
        }
        if (name == "texts?"_L1) {
            QWidget* window = argument.isEmpty() ? nullptr : windowTitled(argument);
            // (a popup has no title: "popup" names it)
            if (!argument.isEmpty() && !window)
                return error(u"no window titled "_s + argument);
            return ok(texts(window));
        }
        if (name == "shown?"_L1) {
            for (QWidget* widget : visibleWidgets()) {
                if (shownText(widget).contains(argument)
                    || (widget->isWindow() && widget->windowTitle().contains(argument)))
                    return ok(u"1"_s);
                if (auto* view = qobject_cast<QAbstractItemView*>(widget);
                    view && itemShowing(view, argument).isValid())
                    return ok(u"1"_s);
            }
            return ok(u"0"_s);
        }
        if (name == "accessible?"_L1) {
            for (QWidget* widget : visibleWidgets())
                if (widget->accessibleName().startsWith(argument))
                    return ok(widget->accessibleName());
            return ok(u"none"_s);
        }
        if (name == "script?"_L1) {
            QWidget* window = windowTitled(argument);
            if (!window)
                return error(u"no window titled "_s + argument);
            for (QTextEdit* edit : window->findChildren<QTextEdit*>())
                if (edit->inherits("ScreenplayTextView") && edit->isVisible())
                    return ok(edit->toPlainText().split(u'\n').join(u" | "_s));
            return error(u"no script in "_s + argument);
        }
        if (name == "browser?"_L1)
            return ok(m_browser.opened.isEmpty() ? u"none"_s : m_browser.opened.last());
        if (name == "click"_L1) {
            for (QWidget* widget : visibleWidgets())
                if (auto* button = qobject_cast<QAbstractButton*>(widget); button && button->isEnabled()
                    && (plain(button->text()) == argument || button->accessibleName() == argument)) {
                    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
                    return ok();
                }
            // A row drawn as a button carries its texts in labels inside it.
            for (QWidget* widget : visibleWidgets())
                if (auto* button = qobject_cast<QAbstractButton*>(widget);
                    button && button->isEnabled() && button->text().isEmpty())
                    for (QLabel* label : button->findChildren<QLabel*>())
                        if (label->isVisible() && plain(label->text()) == argument) {
                            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
                            return ok();
                        }
            return error(u"no enabled button "_s + argument);
        }
        if (name == "item"_L1 || name == "open-item"_L1) {
            for (QWidget* widget : visibleWidgets())
                if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
                    const QModelIndex index = itemShowing(view, argument);
                    if (!index.isValid())
                        continue;
                    view->scrollTo(index);
                    const QPoint at = view->visualRect(index).center();
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
                    if (name == "open-item"_L1)
                        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
                    return ok();
                }
            return error(u"no row showing "_s + argument);
        }
        if (name == "choose"_L1) {
            const QString buttonName = argument.section(u" => "_s, 0, 0).trimmed();
            const QString itemText = argument.section(u" => "_s, 1).trimmed();
            for (QWidget* widget : visibleWidgets())
                if (auto* button = qobject_cast<QToolButton*>(widget); button && button->isEnabled() && button->menu()
                    && (plain(button->text()) == buttonName || button->accessibleName() == buttonName))
                    for (QAction* action : button->menu()->actions())
                        if (plain(action->text()) == itemText && action->isEnabled()) {
                            action->trigger();
                            return ok();
                        }
            return error(u"no menu item "_s + itemText + u" under "_s + buttonName);
        }
        if (name == "menu"_L1) {
            QAction* action = menuCommand(argument);
            if (!action)
                return error(u"no enabled menu command "_s + argument);
            action->trigger();
            return ok();
        }
        if (name == "focus"_L1) {
            for (QWidget* widget : visibleWidgets()) {
                const bool field = qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget)
                    || qobject_cast<QPlainTextEdit*>(widget);
                if (!field)
                    continue;
                auto* line = qobject_cast<QLineEdit*>(widget);
                if (widget->accessibleName() == argument || widget->objectName() == argument
                    || (line && line->placeholderText() == argument)
                    || widget->inherits(argument.toLatin1().constData())) {
                    widget->window()->activateWindow();
                    widget->setFocus(Qt::OtherFocusReason);
                    // A text edit takes its clicks on its viewport: a click on its frame goes on to its parent,
                    // which may take the keyboard away from it.
                    auto* area = qobject_cast<QAbstractScrollArea*>(widget);
                    QWidget* clicked = area ? area->viewport() : widget;
                    QTest::mouseClick(clicked, Qt::LeftButton, {}, clicked->rect().center());
                    return ok();
                }
            }
            return error(u"no field "_s + argument);
        }
        if (name == "paste"_L1) {
            QWidget* target = QApplication::focusWidget();
            if (!target)
                return error(u"nothing has the keyboard"_s);
            QGuiApplication::clipboard()->setText(argument);
            QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
            return ok();
        }
        if (name == "type"_L1 || name == "key"_L1) {
            QWidget* target = QApplication::focusWidget();
            if (!target)
                target = currentWindow();
            if (!target)
                return error(u"nothing has the keyboard"_s);
            if (name == "type"_L1) {
                QTest::keyClicks(target, argument);
                return ok();
            }
            const QKeySequence keys(argument);
            if (keys.isEmpty())
                return error(u"no such keys: "_s + argument);
            for (int i = 0; i < keys.count(); ++i)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : target, keys[i].key(),
                                keys[i].keyboardModifiers());
            return ok();
        }
        if (name == "state?"_L1)
            return ok(qGuiApp->applicationState() == Qt::ApplicationActive ? u"active"_s : u"inactive"_s);
        if (name == "away"_L1 || name == "back"_L1) {
            // The writer goes to another program (a mail, the browser) and comes back. The offscreen platform
            // keeps the application active throughout, so its state change is told as the desktop tells it.
            Q_EMIT qGuiApp->applicationStateChanged(name == "away"_L1 ? Qt::ApplicationInactive
                                                                      : Qt::ApplicationActive);
            return ok();
        }
        if (name == "return-due?"_L1) {
            const std::optional<QDateTime>& last = m_app.assembly().sharedLibrary().library().lastReturn();
            return ok(!last || last->msecsTo(QDateTime::currentDateTimeUtc()) >= 5000 ? u"1"_s : u"0"_s);
        }
        if (name == "open"_L1) {
            m_app.handle(QuirewellOpenRequest{{QUrl::fromLocalFile(argument)}});
            return ok();
        }
        if (name == "raise"_L1) {
            QWidget* window = windowTitled(argument);
            if (!window)
                return error(u"no window titled "_s + argument);
            window->raise();
            window->activateWindow();
            QApplication::setActiveWindow(window);
            return ok();
        }
        if (name == "stamp-words"_L1) {
            const QRegularExpression pattern(argument);
            if (argument.isEmpty() || !pattern.isValid())
                return error(u"no such pattern: "_s + argument);
            QWidget* window = currentWindow();
            QTextEdit* view = nullptr;
            for (QTextEdit* edit : window ? window->findChildren<QTextEdit*>() : QList<QTextEdit*>())
                if (edit->inherits("ScreenplayTextView") && edit->isVisible())
                    view = edit;
            if (m_wordPaints || !view)
                return error(u"words are stamped already, or there is no script in front"_s);
            m_wordPaints = new SharedHarnessWordPaints(view, pattern);
            return ok();
        }
        if (name == "words-painted?"_L1) {
            if (!m_wordPaints)
                return error(u"no words are stamped: stamp-words first"_s);
            return ok(m_wordPaints->painted());
        }
        if (name == "png"_L1) {
            const QString path = argument.section(u' ', 0, 0);
            QWidget* window = windowTitled(argument.section(u' ', 1).trimmed());
            if (!window)
                return error(u"no window to show"_s);
            if (!window->grab().save(path))
                return error(u"could not save "_s + path);
            return ok();
        }
        return error(u"unknown command: "_s + name);
    }

    BrowserCatcher m_browser;
    // The system keyring may be missing here: each instance keeps its own in its home.
    QuirewellApp m_app{std::function<void()>(),
                       QuirewellAppEdges{.keyring = std::make_shared<FileKeychain>(
                                             QDir::homePath() + u"/.quirewell-app-driver/keyring.json"_s)}};
    QPointer<SharedHarnessWordPaints> m_wordPaints;
};

} // namespace

int main(int argc, char** argv)
{
    // Offscreen unless the caller named a platform (real windows on an Xvfb display, for a walk by hand).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setOrganizationName(u"Quirewell"_s);
    QApplication::setApplicationName(u"Quirewell"_s);
    PluralText::installEnglishPlurals();
    QApplication::setApplicationDisplayName(u"Quirewell"_s);
    QApplication::setApplicationVersion(QStringLiteral(QUIREWELL_VERSION));
    QApplication::setDesktopFileName(u"quirewell"_s);
    QApplication::setQuitOnLastWindowClosed(false);

    Driver driver;
    LineCommandRunner runner([&driver](QString line) -> QCoro::Task<LineCommandRunner::Answer> {
        const QString trimmed = line.trimmed();
        const QString name = trimmed.section(u' ', 0, 0);
        const QString argument = trimmed.section(u' ', 1).trimmed();
        if (name == "quit"_L1) {
            LineCommandRunner::answer(ok());
            QApplication::exit(0);
            co_return LineCommandRunner::Answer{{}, true};
        }
        auto running = driver.run(name, argument);
        const QString reply = co_await running;
        co_return LineCommandRunner::Answer{reply, false};
    });
    runner.readStandardInput();
    LineCommandRunner::answer(u"ready "_s + QString::number(QApplication::applicationPid()));
    const int status = QApplication::exec();
    std::fflush(stdout);
    std::_Exit(status);
}
