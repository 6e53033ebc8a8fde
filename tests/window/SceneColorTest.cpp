// Scene colour texts, the swatch palette and the document's scene-colour edit.
#include "document/NativeSharedPolicyReading.h"
#include "document/ScreenplayDocument.h"
#include "shared_adapters/storage/SharedScriptBindings.h"
#include "shared_adapters/storage/SharedScriptStorage.h"
#include "window/NativeSceneColorChoice.h"
#include "window/SceneColorPaletteView.h"

#include <QAbstractButton>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Looks a choice up by its exact id. An unknown id marks the test as failed but does not stop it,
// so the first choice is returned merely to have something valid to refer to.
const NativeSceneColorChoice& choice(const QString& id)
{
    for (const NativeSceneColorChoice& c : NativeSceneColorChoice::choices()) {
        if (c.id == id)
            return c;
    }
    ADD_FAILURE() << "no choice " << id.toStdString();
    return NativeSceneColorChoice::choices().front();
}

// Fixes the two colours the results depend on, so they do not vary with the desktop theme: the
// window colour decides between light and dark, and the highlight is what "Custom…" resolves to.
QPalette lightPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(10, 100, 200));
    return palette;
}

} // namespace

TEST(NativeSceneColorChoice, listsTheChoicesInPaletteOrder)
{
    QStringList ids;
    for (const NativeSceneColorChoice& c : NativeSceneColorChoice::choices())
        ids.append(c.id);

    EXPECT_EQ(ids,
              (QStringList{u"None"_s, u"Pink"_s, u"Red"_s, u"Orange"_s, u"Yellow"_s, u"Olive"_s, u"Green"_s, u"Mint"_s,
                           u"Blue"_s, u"Violet"_s, u"Purple"_s, u"Brown"_s, u"Gray"_s, u"Custom\u2026"_s}));
    EXPECT_NE(choice(u"Violet"_s).color(), choice(u"Purple"_s).color());
}

TEST(NativeSceneColorChoice, readsStoredTexts)
{
    const QPalette palette = lightPalette();
    struct Case {
        std::optional<QString> text;
        std::optional<QColor> expected;
    };
    // Names must match exactly, and a colour needs "#" and six hex digits of either case. "#
    // 12345" and "#+12345" have the right length, but a number parser that skips blanks or accepts
    // a sign would let them through, so each character has to be checked.
    const QList<Case> cases{
        {u"Pink"_s, choice(u"Pink"_s).color(palette)},
        {u"pink"_s, std::nullopt},
        {u"#ff8000"_s, QColor(255, 128, 0)},
        {u"#FF8000"_s, QColor(255, 128, 0)},
        {u"#FF800"_s, std::nullopt},
        {u"#FF80000"_s, std::nullopt},
        {u"FF8000"_s, std::nullopt},
        {u"#GG0000"_s, std::nullopt},
        {u"# 12345"_s, std::nullopt},
        {u"#+12345"_s, std::nullopt},
        {u"None"_s, std::nullopt},
        {u"Custom\u2026"_s, QColor(10, 100, 200)},
        {u""_s, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativeSceneColorChoice::colorFor(c.text, palette), c.expected)
            << c.text.value_or(u"(none)"_s).toStdString();
    EXPECT_EQ(NativeSceneColorChoice::colorFor(u"Olive"_s, palette), QColor::fromRgbF(0.62f, 0.58f, 0.2f));
}

TEST(NativeSceneColorChoice, followsTheAppearance)
{
    QPalette dark = lightPalette();
    // Only the window colour differs from the light palette, so it alone must be enough to switch
    // the shades.
    dark.setColor(QPalette::Window, QColor(30, 30, 30));

    EXPECT_NE(choice(u"Blue"_s).color(dark), choice(u"Blue"_s).color(lightPalette()));
    // Olive is a fixed colour and has no separate dark shade, unlike Blue.
    EXPECT_EQ(choice(u"Olive"_s).color(dark), choice(u"Olive"_s).color(lightPalette()));
}

TEST(NativeSceneColorChoice, writesColoursAsHexText)
{
    // Components are rounded to the nearest of 255 steps: 0.5 gives 127.5, which becomes 128 or 80
    // in hex, and 0.25 gives 63.75, which becomes 64 or 40.
    EXPECT_EQ(NativeSceneColorChoice::hex(QColor::fromRgbF(0.5f, 0.25f, 1.0f)), u"#8040FF"_s);
    EXPECT_EQ(NativeSceneColorChoice::hex(QColor(255, 128, 0)), u"#FF8000"_s);
    // A colour held as hue, saturation and value has to be written by its red, green and blue.
    EXPECT_EQ(NativeSceneColorChoice::hex(QColor::fromHsv(0, 0, 0)), u"#000000"_s);
    // What is written reads back as the same colour.
    const QColor colour(18, 52, 86);
    EXPECT_EQ(NativeSceneColorChoice::colorFor(NativeSceneColorChoice::hex(colour)), colour);
}

TEST(SceneColorPaletteView, laysOutTwoRowsOfSwatches)
{
    SceneColorPaletteView palette(std::nullopt, true, {});

    ASSERT_EQ(palette.swatches().size(), 14);
    EXPECT_EQ(palette.size(), QSize(204, 48));
    // Rows counted from the palette's bottom edge: "Mint" ends the upper row, "Blue" starts the lower.
    auto fromBottom = [&](int index) {
        const QRect frame = palette.swatches()[index]->geometry();
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1. A swatch 22
        // high at y 24 has its bottom at 45, and 48 - 45 - 1 leaves the 2 expected below.
        return QPoint(frame.x(), palette.height() - frame.bottom() - 1);
    };
    EXPECT_EQ(fromBottom(13), QPoint(170, 2));
    // Each row holds seven swatches, 27 apart. Index 7, Mint, is the first of the lower row, and
    // index 6, Green, is the last of the upper one.
    EXPECT_EQ(fromBottom(7), QPoint(8, 2));
    EXPECT_EQ(fromBottom(6), QPoint(170, 25));
    EXPECT_EQ(palette.swatches()[13]->size(), QSize(22, 22));
    EXPECT_EQ(palette.swatches()[8]->toolTip(), u"Blue"_s);
    EXPECT_EQ(palette.swatches()[8]->accessibleName(), u"Blue"_s);
}

TEST(SceneColorPaletteView, marksTheStoredChoice)
{
    struct Case {
        std::optional<QString> stored;
        int marked; // -1: none
    };
    // No stored text marks "None", while a text that matches no id, such as a hex colour or
    // "mint", marks nothing at all. Only the literal "Custom…" marks the last swatch.
    const QList<Case> cases{
        {std::nullopt, 0}, {u"Mint"_s, 7}, {u"#336699"_s, -1}, {u"Custom\u2026"_s, 13}, {u"mint"_s, -1}};
    for (const Case& c : cases) {
        SceneColorPaletteView palette(c.stored, true, {});
        // Every swatch is checked, not just the expected one, so a second mark would fail as well.
        for (int i = 0; i < palette.swatches().size(); ++i)
            EXPECT_EQ(palette.swatches()[i]->isChecked(), i == c.marked)
                << c.stored.value_or(u"-"_s).toStdString() << i;
    }
}

TEST(SceneColorPaletteView, reportsTheChosenSwatch)
{
    QList<std::optional<QString>> chosen;
    SceneColorPaletteView palette(u"Red"_s, true, [&](std::optional<QString> id) { chosen.append(id); });

    palette.swatches()[3]->click();
    // "None" is reported as no value, not as its id, so the receiver can pass it on directly as
    // clearing the colour.
    palette.swatches()[0]->click();
    palette.swatches()[13]->click();

    EXPECT_EQ(chosen, (QList<std::optional<QString>>{u"Orange"_s, std::nullopt, u"Custom\u2026"_s}));
    EXPECT_TRUE(palette.swatches()[2]->isChecked()); // a click does not move the mark; the chip rebuilds it
}

TEST(SceneColorPaletteView, ignoresClicksWhileTheScriptCannotBeEdited)
{
    int calls = 0;
    SceneColorPaletteView palette(std::nullopt, false, [&](std::optional<QString>) { ++calls; });

    palette.swatches()[4]->click();

    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(palette.swatchesEnabled());
}

TEST(SceneColorPaletteView, drawsSwatches)
{
    const QPalette palette = lightPalette();
    const QImage blue = SceneColorPaletteView::paletteImage(choice(u"Blue"_s), false, 1, palette);
    const QImage ringed = SceneColorPaletteView::paletteImage(choice(u"Blue"_s), true, 1, palette);
    const QImage none = SceneColorPaletteView::paletteImage(choice(u"None"_s), false, 1, palette);

    EXPECT_EQ(blue.size(), QSize(18, 18));
    EXPECT_EQ(blue.pixelColor(9, 9), *choice(u"Blue"_s).color(palette));
    // The top row stays transparent because the disc does not fill the image. The ring drawn
    // around a marked swatch uses that margin, as the next check shows one pixel down.
    EXPECT_EQ(blue.pixelColor(9, 0).alpha(), 0);
    // rgb() leaves the alpha out, so a softened edge pixel still compares equal by its colour.
    EXPECT_EQ(ringed.pixelColor(9, 1).rgb(), palette.color(QPalette::Highlight).rgb());
    EXPECT_EQ(none.pixelColor(9, 9).alpha() > 0, true); // the strike passes through the middle
    EXPECT_EQ(none.pixelColor(9, 5).alpha(), 0);        // the circle is empty elsewhere
}

namespace {

// The least a shared window can be. Only the reading matters, and it is a public field so that a
// test can set the access. The closing calls finish at once and refuse to close.
struct SharedWindow : DocumentSharedWindow {
    const NativeSharedPolicyReading& policy() const override { return reading; }
    QString statusLabel() const override { return {}; }
    void observe(QObject*) override {}
    QCoro::Task<bool> asksBeforeClosing() override { co_return false; }
    QCoro::Task<void> close() override { co_return; }
    NativeSharedPolicyReading reading;
};

// Stands in for the shared fields and merely counts how often a local change is handed over.
struct SharedFields : SharedFieldBinding {
    void localChange() override { ++changes; }
    int changes = 0;
};

} // namespace

TEST(ScreenplayDocumentSceneColor, storesAndUndoes)
{
    ScreenplayDocument document{ScreenplayDocumentServices{}};

    document.settings().updateSceneColor(7, u"Blue"_s);
    document.settings().updateSceneColor(7, u"Blue"_s); // the same text again changes nothing
    document.settings().updateSceneColor(9, u"#8040FF"_s);
    document.settings().updateSceneColor(12, std::nullopt); // nothing stored, nothing to clear

    EXPECT_EQ(document.model().sceneColors(), (QMap<qint64, QString>{{7, u"Blue"_s}, {9, u"#8040FF"_s}}));
    // Four calls leave two undo steps. Calls that change nothing must not add one, or the writer
    // would press undo and see no effect.
    EXPECT_EQ(document.undoStack()->count(), 2);
    EXPECT_TRUE(document.isEdited());

    // Clearing a stored colour is a real change and becomes the third step, so the first undo
    // below brings Blue back and two more empty the map.
    document.settings().updateSceneColor(7, std::nullopt);
    EXPECT_EQ(document.model().sceneColors(), (QMap<qint64, QString>{{9, u"#8040FF"_s}}));

    document.undoStack()->undo();
    EXPECT_EQ(document.model().sceneColors().value(7), u"Blue"_s);
    document.undoStack()->undo();
    document.undoStack()->undo();
    EXPECT_TRUE(document.model().sceneColors().isEmpty());
    // Undoing every step also takes back the edited mark.
    EXPECT_FALSE(document.isEdited());
    // One redo repeats the first step only, so scene 9 stays without a colour.
    document.undoStack()->redo();
    EXPECT_EQ(document.model().sceneColors(), (QMap<qint64, QString>{{7, u"Blue"_s}}));
}

TEST(ScreenplayDocumentSceneColor, refusedWhileTheScriptCannotBeEdited)
{
    ScreenplayDocument frozen{ScreenplayDocumentServices{}};
    // A share in progress freezes the script. The edit is then dropped whole, with neither a
    // stored colour nor an undo step.
    frozen.freezes().setShareProgress(NativeShareProgress::sharing());

    frozen.settings().updateSceneColor(7, u"Blue"_s);

    EXPECT_TRUE(frozen.model().sceneColors().isEmpty());
    EXPECT_EQ(frozen.undoStack()->count(), 0);
}

TEST(ScreenplayDocumentSceneColor, aSharedScriptHandsTheChangeToItsFields)
{
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    auto window = std::make_shared<SharedWindow>();
    // The access is set before the document moves into the shared storage, so the script can
    // already be edited when the colour arrives.
    window->reading.update(NativeSharedAccess::Edit, true, false);
    auto fields = std::make_shared<SharedFields>();
    SharedScriptStorage::moveIn(document, window);
    // of() finds the storage that moveIn() has just given the document, so the two calls must stay
    // in this order.
    SharedScriptStorage::of(document)->setFieldBinding(fields);

    document.settings().updateSceneColor(4, u"Red"_s);

    // The model changes here as it does for a local script. What differs is where the change goes
    // next: to the fields, once, and not to the undo stack.
    EXPECT_EQ(document.model().sceneColors().value(4), u"Red"_s);
    EXPECT_EQ(fields->changes, 1);
    EXPECT_EQ(document.undoStack()->count(), 0); // shared undo belongs to the shared bindings
}
