#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QRect>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>

class QAbstractItemView;
class QStyle;
class QStyleOptionButton;

// Draws the rows of a library pane's list (LibraryRowModel) over the list's own row background and focus: the
// symbol in a 28-point square, the title over a second line, and at the trailing edge the modified time or,
// while the script opens, a busy progress bar, with the insets and gaps of labels laid out in rows. The second
// line of a Recent row is where the script lives and its note; that of a cloud row its captions, each after its
// symbol, then the "Not encrypted yet" mark, a picture of the view the application makes for it. The place and
// the mark show their tooltips. A script shared with the writer may show the unread dot after its title, and
// one in the trash a Restore button instead of the time: a click on it (pressed and let go over it) or
// restore() on its row asks for the script back (restoreRequested). A title or caption longer than its room
// ends in an ellipsis, so the time stays whole at the list's trailing edge.
class LibraryRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // `notEncryptedYet` makes the mark of a script not yet encrypted; none draws no mark.
    explicit LibraryRowDelegate(QAbstractItemView& view, std::function<QWidget*(QWidget*)> notEncryptedYet = {});
    ~LibraryRowDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where each part of a row is drawn, in the viewport's coordinates.
    struct Layout {
        struct Part {
            QString symbol;
            QRect symbolRect;
            QString text;
            QRect textRect;
            QFont font;
            QColor color;
        };

        // The room the row asks for: its height, and the width of its symbol and time; the texts take the
        // width the list gives the row.
        QSize size;
        QRect symbolRect;
        int symbolSide = 0;
        QRect titleRect;
        QFont titleFont;
        // The title as drawn: one that does not fit its room ends in an ellipsis.
        QString titleText;
        // The second line: the place and its note, or the captions.
        QList<Part> parts;
        QRect locationRect;
        QRect markRect;
        QRect unreadRect;
        QRect restoreRect;
        // The time, the Restore button, or the progress bar of an opening row.
        QRect trailingRect;
        QFont timeFont;
    };
    Layout layout(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // The tooltip shown at `position` (in the viewport) over the row at `index`; empty for none.
    QString toolTipAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& position) const;

    // The text of the Restore button, and where the row at `index` draws it in the viewport (empty without one).
    static QString restoreText();
    QRect restoreRectOf(const QModelIndex& index) const;
    // Asks for the script of the row at `index` back, as a click on its Restore button does; nothing for a row
    // without one.
    void restore(const QModelIndex& index);

Q_SIGNALS:
    void restoreRequested(int row);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStyleOptionButton restoreButtonOption() const;
    QSize restoreButtonSize() const;
    QPixmap symbolPicture(const QString& name, int side, const QColor& color, qreal ratio) const;
    // The mark's picture for a line `height` tall, and the room it asks for.
    QPixmap notEncryptedPicture(int height) const;
    QSize notEncryptedSize() const;

    QAbstractItemView& m_view;
    std::function<QWidget*(QWidget*)> m_makeNotEncrypted;
    mutable std::unique_ptr<QWidget> m_notEncrypted;
    mutable QColor m_notEncryptedColor;
    mutable QHash<int, QPixmap> m_notEncryptedPictures;
    mutable QHash<QString, QPixmap> m_symbols;
    // The style's busy animation runs on it while a row opens, and stops once none does.
    QObject* m_busy = nullptr;
    // The row whose Restore button the pointer holds down.
    QPersistentModelIndex m_pressed;
    // The Restore button's size in the style it was measured in.
    mutable QSize m_restoreSize;
    mutable const QStyle* m_restoreSizeStyle = nullptr;
};
