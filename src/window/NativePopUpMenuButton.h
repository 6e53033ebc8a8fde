#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QToolButton;

// One item of a pop-up menu: `id` is what a choice hands back.
struct NativeMenuEntry {
    QString id;
    QString title;
    std::optional<QString> systemImage;
    bool selected = false;
    bool enabled = true;

    friend bool operator==(const NativeMenuEntry&, const NativeMenuEntry&) = default;
};

// What a pop-up menu button shows and whom it tells of a choice. Entry titles must differ from one
// another.
struct NativePopUpMenuButton {
    enum class Presentation {
        Toolbar,
        Element
    };

    QString title;
    std::optional<QString> systemImage;
    QString accessibilityLabel;
    std::optional<QString> accessibilityValue;
    Presentation presentation = Presentation::Toolbar;
    QList<NativeMenuEntry> entries;
    std::function<void(const QString& id)> onSelect;
};

// The menu's listener and the target of its items. A choice is delivered on a later turn of the event
// loop than the item's own action, and exactly once: the item and the menu's closing both schedule a
// delivery, and the first to run takes the pending id.
class NativePopUpMenuCoordinator : public QObject {
    Q_OBJECT

public:
    explicit NativePopUpMenuCoordinator(QObject* parent = nullptr);

    std::function<void(const QString&)> onSelect;
    bool isConfiguring = false;
    QSet<QString> selectedEntryIDs;
    std::optional<QString> pendingSelection;

    void menuItemSelected(QAction* item);
    void queueSelection(const QString& id);
    void menuWillOpen(QMenu& menu);
    void menuDidClose();

private:
    void scheduleDelivery();
    void deliver();
};

// Draws a pop-up button's face: a small icon above a short title (toolbar) or a rounded box with the
// title and an up-and-down chevron (element). It takes no clicks. Positions are in the widget's
// coordinates, origin at the top left.
class NativePopUpButtonArtwork : public QWidget {
    Q_OBJECT

public:
    explicit NativePopUpButtonArtwork(QWidget* parent = nullptr);

    QString displayTitle() const { return m_displayTitle; }
    void setDisplayTitle(const QString& title);
    std::optional<QString> displaySystemImage() const { return m_displaySystemImage; }
    void setDisplaySystemImage(const std::optional<QString>& name);
    NativePopUpMenuButton::Presentation presentation() const { return m_presentation; }
    void setPresentation(NativePopUpMenuButton::Presentation presentation);
    // How often the face asked to be drawn again.
    int redrawCount() const { return m_redraws; }

    struct Face {
        QRectF title;
        std::optional<QRectF> image; // the symbol (toolbar) or the chevron (element)
    };
    Face face() const;

    static QFont titleFont(NativePopUpMenuButton::Presentation presentation);
    // The side of a symbol drawn at a point size.
    static int symbolSide(int pointSize);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void redraw();

    QString m_displayTitle;
    std::optional<QString> m_displaySystemImage;
    NativePopUpMenuButton::Presentation m_presentation = NativePopUpMenuButton::Presentation::Toolbar;
    int m_redraws = 0;
};

// The widget of a pop-up menu button: a transparent button that opens the menu lies over the face. It has
// no size of its own; the host gives it one.
class NativePopUpContainer : public QWidget {
    Q_OBJECT

public:
    explicit NativePopUpContainer(NativePopUpMenuButton::Presentation presentation, QWidget* parent = nullptr);
    ~NativePopUpContainer() override;

    // Takes the newest callback and rebuilds the whole menu.
    void update(const NativePopUpMenuButton& button);

    QToolButton* button() const { return m_button; }
    QMenu* menu() const { return m_menu; }
    NativePopUpButtonArtwork* artwork() const { return m_artwork; }
    NativePopUpMenuCoordinator* coordinator() const { return m_coordinator; }
    // The item the menu opens on: the first selected entry's, or none.
    QAction* selectedItem() const { return m_selectedItem; }
    std::optional<QString> accessibilityValue() const { return m_accessibilityValue; }
    QString displayTitle() const { return m_displayTitle; }
    std::optional<QString> displaySystemImage() const { return m_displaySystemImage; }
    NativePopUpMenuButton::Presentation presentation() const { return m_presentation; }

    QSize sizeHint() const override { return {}; }
    QSize minimumSizeHint() const override { return {}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void configure(const NativePopUpMenuButton& button);

    QToolButton* m_button = nullptr;
    QMenu* m_menu = nullptr;
    NativePopUpButtonArtwork* m_artwork = nullptr;
    NativePopUpMenuCoordinator* m_coordinator = nullptr;
    QPointer<QAction> m_selectedItem;
    QString m_displayTitle;
    std::optional<QString> m_displaySystemImage;
    std::optional<QString> m_accessibilityValue;
    NativePopUpMenuButton::Presentation m_presentation;
};
