// The library's sign-in waiting pane as main assembles it, with the desktop's opener an xdg-open of the
// test's own on PATH: an opener that starts but finds no browser brings up the hint to open the link elsewhere,
// the link's ring stands clear of its letters, and Copy (Ctrl+C) takes what is selected of the link.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"
#include "app/QuirewellApp.h"
#include "app/QuirewellMenuCommands.h"
#include "app/QuirewellWindowActions.h"
#include "library/CloudLibraryView.h"
#include "library/LibrarySource.h"
#include "library/LibraryWindow.h"
#include "library/LocalLibraryView.h"
#include "support/FakeDesktopOpener.h"
#include "support/ReferenceService.h"
#include "support/TestPaths.h"
#include "window/KeyboardFocusRing.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace signinlink {

using namespace AppTest;

constexpr int Wait = 30'000;

// The application launched signed out, its library on the cloud column, Connect pressed: the pane waits
// with the code and the link.
struct WaitingPane {
    explicit WaitingPane(int openerExit)
        : opener(openerExit)
        , assembly({&service})
    {
        assembly.launch();
        library = qobject_cast<LibraryWindow*>(QuirewellWindowActions::libraryWindow());
        if (!library)
            return;
        library->resize(1100, 720);
        library->show();
        library->activateWindow();
        if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == library; }, Wait))
            return;
        library->view().select(LibrarySource::cloud());
        CloudLibraryView* pane = library->view().cloudPane();
        if (!QTest::qWaitFor([&] { return pane->connectButton()->isVisible(); }, Wait))
            return;
        pane->connectButton()->click();
        link = pane->findChild<QLabel*>(u"signInLinkAddress"_s);
        hint = pane->findChild<QLabel*>(u"signInLinkHint"_s);
        if (link && !QTest::qWaitFor([&] { return link->isVisible(); }, Wait))
            link = nullptr;
    }

    QPushButton* button(const QString& title) const
    {
        for (QPushButton* button : library->view().cloudPane()->findChildren<QPushButton*>())
            if (button->isVisible() && button->text() == title)
                return button;
        return nullptr;
    }

    void save(const QString& name) { savePicture(*library, name); }

    FakeDesktopOpener opener;
    ReferenceService service;
    ApplicationAssembly assembly;
    LibraryWindow* library = nullptr;
    QLabel* link = nullptr;
    QLabel* hint = nullptr;
};

// The box around the pixels of `image` in the colour of the text, or an empty box.
QRect textPixels(const QImage& image, const QColor& text)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.red() - text.red()) + qAbs(pixel.green() - text.green()) + qAbs(pixel.blue() - text.blue())
                < 120)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

TEST(AssemblySignInLink, AnOpenerThatStartsButFindsNoBrowserBringsUpTheHint)
{
    WaitingPane shown(3);
    ASSERT_TRUE(shown.link && shown.hint);

    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.hint->isVisible(); }, Wait))
        << "the opener's failure reaches the pane";

    const QStringList asked = shown.opener.asked();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], u"1"_s) << "the page is one argument";
    EXPECT_EQ(asked[1], shown.link->text());
    EXPECT_TRUE(shown.link->text().contains(u"user_code="_s));
    EXPECT_EQ(shown.hint->text(),
              u"Your browser could not be opened. Open this link in a browser on any device "
              "and enter the code there."_s);
    shown.save(u"signin-link-opener-failed.png"_s);

    // Asked again, the opener fails again: the hint stays, once the answer is in.
    shown.opener.forget();
    shown.button(u"Open Browser Again"_s)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.opener.asked().isEmpty() && shown.hint->isVisible(); }, Wait));
    shown.button(u"Cancel"_s)->click();
}

TEST(AssemblySignInLink, TheLinksRingStandsClearOfItsLetters)
{
    WaitingPane shown(0);
    ASSERT_TRUE(shown.link);
    QPushButton* copy = shown.button(u"Copy Link"_s);
    ASSERT_TRUE(copy);
    copy->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), copy);

    press(Qt::Key_Backtab, Qt::ShiftModifier);

    ASSERT_EQ(QApplication::focusWidget(), shown.link);
    ASSERT_EQ(KeyboardFocusRing::ringed(), shown.link);
    const QImage ringed = shown.link->grab().toImage();
    const QRect letters = textPixels(ringed, shown.link->palette().color(QPalette::WindowText));
    ASSERT_FALSE(letters.isEmpty());
    // The ring's pen covers the label's outer 3 pixels; the letters stand inside that, with room to spare.
    EXPECT_TRUE(shown.link->rect().adjusted(4, 4, -4, -4).contains(letters))
        << "letters at " << letters.x() << "," << letters.y() << " " << letters.width() << "x" << letters.height()
        << " in " << shown.link->width() << "x" << shown.link->height();
    EXPECT_GE(shown.link->height(), shown.link->heightForWidth(shown.link->width())) << "every line shows";
    EXPECT_TRUE(ringed.save(QwTest::artifactDir() + u"/signin-link-ring.png"_s));
    shown.save(u"signin-link-ring-pane.png"_s);
    shown.button(u"Cancel"_s)->click();
}

TEST(AssemblySignInLink, CopyTakesWhatIsSelectedOfTheLink)
{
    WaitingPane shown(0);
    ASSERT_TRUE(shown.link);
    QAction* copy = shown.assembly.app().menuCommands().action(u"copy"_s);
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    QClipboard* clipboard = QGuiApplication::clipboard();
    shown.link->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Home);
    press(Qt::Key_End, Qt::ShiftModifier);
    ASSERT_EQ(shown.link->selectedText(), shown.link->text()) << "selected by the keyboard";
    clipboard->setText(u"before"_s);

    // The window's Copy, which owns Ctrl+C there.
    copy->trigger();

    EXPECT_EQ(clipboard->text(), shown.link->text());
    shown.save(u"signin-link-copied.png"_s);

    // A part of it, by the keys themselves.
    clipboard->setText(u"before"_s);
    shown.link->setSelection(0, 4);
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), shown.link->text().left(4));
    // With nothing selected, Copy leaves the clipboard alone.
    shown.link->setSelection(0, 0);
    copy->trigger();
    EXPECT_EQ(clipboard->text(), shown.link->text().left(4));
    shown.button(u"Cancel"_s)->click();
}

} // namespace signinlink
