// The save-status item, the script-location label and the conflict banner.
#include "cloud/sync/CloudScriptStorage.h"
#include "document/NativeSharedPolicyReading.h"
#include "document/ScreenplayDocument.h"
#include "icons/SystemSymbol.h"
#include "shared_adapters/storage/SharedScriptStorage.h"
#include "support/TestPaths.h"
#include "window/DocumentSaveStatus.h"
#include "window/NativeCloudConflictBanner.h"
#include "window/NativeScriptLocationLabel.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// A shared script's window reduced to fixed answers. policy() returns a reference to the member
// below, so it is valid for as long as this object lives.
struct SharedWindow : DocumentSharedWindow {
    const NativeSharedPolicyReading& policy() const override { return reading; }
    QString statusLabel() const override { return u"Shared with 2 people"_s; }
    void observe(QObject*) override {}
    // Answers at once that no question is needed before closing, so nothing here waits for the
    // writer.
    QCoro::Task<bool> asksBeforeClosing() override { co_return false; }
    QCoro::Task<void> close() override { co_return; }
    NativeSharedPolicyReading reading;
};

// A sync binding with no network behind it. Its label is what the save status is expected to show
// once the cloud script is bound.
struct CloudBinding : NativeCloudScriptBinding {
    std::optional<QString> statusLabel() const override { return label; }
    // Reports success before returning, so a caller sees its callback run inside its own call to
    // submit().
    void submit(const QuirewellDocumentModel&, std::function<void(bool)> sealed) override { sealed(true); }
    QCoro::Task<void> drained() override { co_return; }
    std::optional<QString> label = u"Saving…"_s;
};

using StatusViewsKind = DocumentSaveStatus::Kind;

// Creates the folder when needed and returns the full path. mkpath also succeeds when the folder
// is already there.
QString artifact(const QString& name)
{
    const QString folder = QwTest::artifactDir() + u"/window"_s;
    QDir().mkpath(folder);
    return folder + u"/"_s + name;
}

// How many pixels of a symbol's picture are drawn, and whether they are drawn in `ink`.
struct Ink {
    int drawn = 0;
    // Starts as true and is only ever cleared, so a picture with nothing drawn also reports true.
    // That is why the tests check the number of drawn pixels as well.
    bool inInk = true;
};
// Counts the pixels that are solid enough to belong to a stroke and compares each of them with the
// ink. A single pixel of another colour is enough to clear inInk for the whole picture.
Ink inkOf(const QLabel& symbol, const QColor& ink)
{
    Ink result;
    const QImage image = symbol.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The cut-off is two fifths of the ink's own alpha. Opaque ink at 255 gives 102, and
            // ink at 128 gives 51, so a fixed limit that suits one could throw away the other's
            // strokes.
            const QColor pixel = image.pixelColor(x, y);
            // Only the strokes' cores: their antialiased edges blend toward transparent. The ink may
            // itself be translucent (the secondary colour is).
            if (pixel.alpha() < ink.alpha() * 2 / 5)
                continue;
            ++result.drawn;
            // Each channel may be off by up to 8, because colours of translucent pixels are
            // rounded when they are stored multiplied by their alpha and converted back.
            if (std::abs(pixel.red() - ink.red()) > 8 || std::abs(pixel.green() - ink.green()) > 8
                || std::abs(pixel.blue() - ink.blue()) > 8)
                result.inInk = false;
        }
    }
    return result;
}

} // namespace

// Three documents stand side by side, one for each kind of storage, and the same static function
// is asked about each of them.
TEST(DocumentSaveStatus, showsWhereEachKindOfScriptStands)
{
    const QString help = u"This screenplay has not been saved yet."_s;
    ScreenplayDocument local{ScreenplayDocumentServices{}};
    ScreenplayDocument cloud{ScreenplayDocumentServices{}};
    // This sets the storage alone, without a binding, which gives the state between opening a
    // cloud script and its sync being ready.
    cloud.setStorage(std::make_unique<CloudScriptStorage>(cloud.storageHost()));
    ScreenplayDocument shared{ScreenplayDocumentServices{}};
    SharedScriptStorage::moveIn(shared, std::make_shared<SharedWindow>());

    // The help text passed in is handed back as part of the content, and it belongs to the plain
    // save status only: the sync status below has none.
    EXPECT_EQ(DocumentSaveStatus::content(local, help),
              (DocumentSaveStatus::Content{StatusViewsKind::SaveStatus, u"Not saved yet"_s, help}));
    // A shared script gets the default, empty content, so this item shows nothing for it.
    EXPECT_EQ(DocumentSaveStatus::content(shared, help), DocumentSaveStatus::Content{});
    // A cloud script not yet bound to its sync shows the plain text, then the sync status once bound.
    EXPECT_EQ(DocumentSaveStatus::content(cloud, help).kind, StatusViewsKind::SaveStatus);
    CloudScriptStorage::moveIn(cloud, std::make_shared<CloudBinding>());
    EXPECT_EQ(DocumentSaveStatus::content(cloud, help),
              (DocumentSaveStatus::Content{StatusViewsKind::SyncStatus, u"Saving…"_s, {}}));
}

// Nothing in this test tells the widget to refresh. Each new text has to come from the widget
// watching the document.
TEST(DocumentSaveStatus, followsTheDocument)
{
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    DocumentSaveStatus status(document, u"help"_s);
    status.show();
    EXPECT_EQ(status.text(), u"Not saved yet"_s);
    EXPECT_EQ(status.toolTip(), u"help"_s);

    document.replaceElements({ScreenplayElement(1, u"action"_s, u"Rain."_s)});
    EXPECT_EQ(status.text(), u"Edited"_s);

    // Changing the storage under a visible widget must hide it, in line with the empty content
    // that a shared script gets.
    SharedScriptStorage::moveIn(document, std::make_shared<SharedWindow>());
    EXPECT_FALSE(status.isVisible());
}

// The label and its tooltip come from the same content that the static function returns, so both
// ways of reading it are compared.
TEST(NativeScriptLocationLabel, namesWhereTheScriptLives)
{
    using Content = NativeScriptLocationLabel::Content;

    EXPECT_EQ(NativeScriptLocationLabel::content(NativeScriptStorage::ThisComputer),
              (Content{u"This Computer"_s, u"laptopcomputer"_s, u"A file on this computer"_s}));
    EXPECT_EQ(NativeScriptLocationLabel::content(NativeScriptStorage::Cloud),
              (Content{u"Quirewell Cloud"_s, u"icloud"_s, u"Saved in Quirewell Cloud"_s}));
    NativeScriptLocationLabel label(NativeScriptStorage::Cloud);
    EXPECT_EQ(label.text(), u"Quirewell Cloud"_s);
    EXPECT_EQ(label.toolTip(), u"Saved in Quirewell Cloud"_s);
}

// Checks the drawn result and not just the names: a symbol could have the right name and still be
// blank, in the wrong colour or covered by the title.
TEST(NativeScriptLocationLabel, showsItsSymbolBesideTheTitleInEachPlace)
{
    for (const auto& [storage, symbol, file] :
         {std::tuple{NativeScriptStorage::ThisComputer, u"laptopcomputer"_s, u"script-location-this-computer.png"_s},
          std::tuple{NativeScriptStorage::Cloud, u"icloud"_s, u"script-location-cloud.png"_s}}) {
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        auto* label = new NativeScriptLocationLabel(storage, &window);
        row->addWidget(label);
        // The stretch takes up the spare width, so the label is laid out at its natural size and
        // the later check for a cut title means something.
        row->addStretch();
        window.resize(260, 40);
        window.show();
        // Positions and pixels are only settled once the window has been laid out and exposed, so
        // everything measured below comes after this.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        EXPECT_EQ(label->symbolName(), symbol);
        ASSERT_TRUE(label->iconLabel()->isVisible());
        ASSERT_TRUE(label->titleLabel()->isVisible());
        // The symbol is drawn in the title's secondary colour, left of the title and clear of it.
        const QColor secondary = label->palette().color(QPalette::PlaceholderText);
        const Ink ink = inkOf(*label->iconLabel(), secondary);
        // The count guards the colour check that follows, which would also pass for an empty
        // picture.
        EXPECT_GT(ink.drawn, 6) << label->text().toStdString();
        EXPECT_TRUE(ink.inInk);
        // The colour is looked up under the role the label really paints with, since a widget can
        // use another role than the usual window text.
        EXPECT_EQ(label->titleLabel()->palette().color(label->titleLabel()->foregroundRole()), secondary);
        EXPECT_LE(label->iconLabel()->geometry().right(), label->titleLabel()->geometry().left());
        // The title is not cut.
        const QFontMetrics metrics(label->titleLabel()->font());
        // The advance of the full text has to fit in the label's width. A shorter width would cut
        // letters off or force an ellipsis.
        EXPECT_GE(label->titleLabel()->width(), metrics.horizontalAdvance(label->text()));
        EXPECT_LT(label->titleLabel()->font().pointSizeF(), QApplication::font().pointSizeF()) << "caption size";
        EXPECT_TRUE(window.grab().save(artifact(file)));
    }

    // Moving the script redraws the symbol for its new place.
    NativeScriptLocationLabel label(NativeScriptStorage::ThisComputer);
    // Taken before the move, because the same label is changed in place. Comparing the pixels
    // shows that the picture was redrawn and not just renamed.
    const QImage before = label.iconLabel()->pixmap().toImage();
    label.setStorage(NativeScriptStorage::Cloud);
    EXPECT_EQ(label.symbolName(), u"icloud"_s);
    EXPECT_NE(label.iconLabel()->pixmap().toImage(), before);
    EXPECT_EQ(label.text(), u"Quirewell Cloud"_s);
}

TEST(NativeCloudConflictBanner, showsItsOwnSymbolBeforeTheMessage)
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    // Without margins the banner gets the full 720 pixels of the window. The wrapping and the cut
    // checked below depend on that width.
    row->setContentsMargins(0, 0, 0, 0);
    auto* banner = new NativeCloudConflictBanner(u"Pilot (other device)"_s, &window);
    row->addWidget(banner);
    window.resize(720, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QLabel* symbol = banner->symbol();
    ASSERT_TRUE(symbol);
    EXPECT_TRUE(symbol->isVisible());
    // The name is kept as a dynamic property on the label, since a pixmap can't say which symbol
    // it shows.
    EXPECT_EQ(symbol->property("symbol").toString(), u"square.on.square"_s);
    const Ink ink = inkOf(*symbol, banner->palette().color(QPalette::WindowText));
    EXPECT_GT(ink.drawn, 6);
    EXPECT_TRUE(ink.inInk) << "the symbol of the icon set, in the banner's text colour";
    // An exact comparison of pixels, so the expected picture must be made with the label's own
    // device pixel ratio. With a fixed ratio the two would differ in size on a scaled screen.
    EXPECT_EQ(symbol->pixmap().toImage(),
              SystemSymbol::pixmap(u"square.on.square"_s, QSize(16, 16), banner->palette().color(QPalette::WindowText),
                                   symbol->devicePixelRatioF())
                  .toImage());
    // Takes whichever label is not the symbol. With several such labels the last one found would
    // win, so another label in the banner could make the checks below measure the wrong text.
    const QLabel* message = nullptr;
    for (const QLabel* label : banner->findChildren<QLabel*>())
        message = label != symbol ? label : message;
    ASSERT_TRUE(message);
    EXPECT_LT(symbol->geometry().right(), message->geometry().left());
    // Too long for two lines at this width: cut after the second with an ellipsis, and nothing of the
    // two lines clipped.
    EXPECT_EQ(message->text(), banner->shownText());
    EXPECT_TRUE(banner->shownText().endsWith(u"…"_s)) << banner->shownText().toStdString();
    // The label must be at least as tall as its text needs at this width, or the second line would
    // be clipped at the bottom.
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));
    // Two line spacings are the limit, with 2 pixels to spare for rounding. A third line would go
    // well past it.
    EXPECT_LE(message->heightForWidth(message->width()), message->fontMetrics().lineSpacing() * 2 + 2);
    EXPECT_TRUE(window.grab().save(artifact(u"cloud-conflict-banner-symbol.png"_s)));
}

// The wording depends on whether the other version has a name: without one the message only points
// to Earlier Versions, and with one it quotes the name.
TEST(NativeCloudConflictBanner, namesTheOtherVersionAndReportsTheChoice)
{
    EXPECT_EQ(NativeCloudConflictBanner::message(std::nullopt),
              u"This script was also changed on another device, in some of the same places. Your version is here, "
              "and the other one is in Earlier Versions."_s);
    EXPECT_EQ(NativeCloudConflictBanner::message(u"Pilot (other device)"_s),
              u"This script was also changed on another device, in some of the same places. Your version is here. "
              "The other one is saved as “Pilot (other device)” and is in Earlier Versions."_s);

    // The banner is never shown here. click() works on a hidden button, so the signals can be
    // tested without a window.
    NativeCloudConflictBanner banner(u"Pilot (other device)"_s);
    QSignalSpy compare(&banner, &NativeCloudConflictBanner::compareChosen);
    QSignalSpy dismiss(&banner, &NativeCloudConflictBanner::dismissChosen);
    QList<QPushButton*> buttons = banner.findChildren<QPushButton*>();
    // The number is asserted first because the next lines index the list. Compare has to come
    // before Dismiss in it.
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), u"Compare"_s);
    EXPECT_EQ(buttons[1]->text(), u"Dismiss"_s);
    buttons[1]->click();
    buttons[0]->click();

    // Each button reports once, and neither choice disables the other: both clicks are made on the
    // same banner.
    EXPECT_EQ(compare.size(), 1);
    EXPECT_EQ(dismiss.size(), 1);
    // text() holds the full message with the name, unlike shownText(), which may end in an
    // ellipsis when there is little room.
    EXPECT_TRUE(banner.text().contains(u"“Pilot (other device)”"_s));
}
