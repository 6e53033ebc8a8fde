#include "board/NativeBeatBoardAccessibility.h"

#include "board/BeatCardView.h"
#include "board/NativeBeatBoardCanvas.h"
#include "board/NativeBeatBoardController.h"
#include "board/NativeBeatBoardMetrics.h"
#include "board/NativeBoardRestoredMarks.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

class CardElement final : public QAccessibleInterface {
public:
    CardElement(NativeBeatBoardCanvas* canvas, QString key)
        : m_canvas(canvas)
        , m_key(std::move(key))
    {}

    bool isValid() const override { return m_canvas && card(); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_canvas.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override
    {
        const NativeBeatCard* found = card();
        if (!found)
            return {};
        if (kind == QAccessible::Name)
            return BeatCardView::accessibleLabel(*found, m_canvas->controller().editingBeatID() == m_key);
        if (kind == QAccessible::Help || kind == QAccessible::Description)
            return QString::fromLatin1(BeatCardView::hint);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const NativeBeatCard* found = card();
        if (!found)
            return {};
        const double s = m_canvas->controller().scale();
        const QRect local = QRectF(found->x * s, found->y * s, NativeBeatBoardMetrics::cardWidth * s,
                                   NativeBeatBoardMetrics::cardHeight * s)
                                .toAlignedRect();
        return QRect(m_canvas->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.selectable = true;
        state.selected = m_canvas && m_canvas->controller().selectedBeatID() == m_key;
        return state;
    }

    const QString& key() const { return m_key; }

private:
    const NativeBeatCard* card() const { return m_canvas ? m_canvas->controller().card(m_key) : nullptr; }

    QPointer<NativeBeatBoardCanvas> m_canvas;
    QString m_key;
};

// The mark on a card the shared document brought back: a button named by the mark text; pressing it
// acknowledges the restoration, as a click on the mark does.
class MarkElement final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MarkElement(NativeBeatBoardCanvas* canvas, QString key)
        : m_canvas(canvas)
        , m_key(std::move(key))
    {}

    bool isValid() const override { return mark().has_value(); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_canvas.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name || kind == QAccessible::Description)
            return QString::fromLatin1(NativeBoardRestoredMarks::text);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const auto found = mark();
        if (!found)
            return {};
        const QRect local = NativeBoardRestoredMarks::rect(*found).toAlignedRect();
        return QRect(m_canvas->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override { return {}; }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && mark())
            m_canvas->controller().acknowledgeRestored(m_key);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    const QString& key() const { return m_key; }

private:
    std::optional<NativeBoardRestoredMarks::Mark> mark() const
    {
        if (!m_canvas)
            return std::nullopt;
        for (const NativeBoardRestoredMarks::Mark& mark : m_canvas->restoredMarks())
            if (mark.key == m_key)
                return mark;
        return std::nullopt;
    }

    QPointer<NativeBeatBoardCanvas> m_canvas;
    QString m_key;
};

class CanvasElement final : public QAccessibleWidget {
public:
    explicit CanvasElement(NativeBeatBoardCanvas* canvas)
        : QAccessibleWidget(canvas, QAccessible::Canvas)
    {}
    ~CanvasElement() override
    {
        for (const QAccessible::Id id : std::as_const(m_cards))
            QAccessible::deleteAccessibleInterface(id);
        for (const QAccessible::Id id : std::as_const(m_marks))
            QAccessible::deleteAccessibleInterface(id);
    }

    NativeBeatBoardCanvas* canvas() const { return static_cast<NativeBeatBoardCanvas*>(widget()); }
    // The cards in board order, then the marks of restored cards as drawn, then the edit fields.
    int childCount() const override
    {
        return int(canvas()->controller().cards().size() + canvas()->restoredMarks().size())
            + QAccessibleWidget::childCount();
    }
    QAccessibleInterface* child(int index) const override
    {
        const auto& cards = canvas()->controller().cards();
        if (index < 0)
            return nullptr;
        if (index < cards.size())
            return element<CardElement>(m_cards, cards.at(index).id);
        const auto marks = canvas()->restoredMarks();
        if (index < cards.size() + marks.size())
            return element<MarkElement>(m_marks, marks.at(index - cards.size()).key);
        return QAccessibleWidget::child(index - int(cards.size() + marks.size()));
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto& cards = canvas()->controller().cards();
        if (const auto* card = dynamic_cast<const CardElement*>(child)) {
            for (int i = 0; i < cards.size(); ++i)
                if (cards.at(i).id == card->key())
                    return i;
            return -1;
        }
        const auto marks = canvas()->restoredMarks();
        if (const auto* mark = dynamic_cast<const MarkElement*>(child)) {
            for (int i = 0; i < marks.size(); ++i)
                if (marks.at(i).key == mark->key())
                    return int(cards.size()) + i;
            return -1;
        }
        const int widgetIndex = QAccessibleWidget::indexOfChild(child);
        return widgetIndex < 0 ? -1 : widgetIndex + int(cards.size() + marks.size());
    }
    // What lies under a screen point, topmost first: an edit field, a mark (drawn over the cards), a card.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (QAccessibleInterface* field = QAccessibleWidget::childAt(x, y))
            return field;
        const QPointF at = canvas()->mapFromGlobal(QPoint(x, y));
        if (const auto key = NativeBoardRestoredMarks::hit(canvas()->restoredMarks(), at))
            return element<MarkElement>(m_marks, *key);
        if (const auto key = canvas()->cardAt(at))
            return element<CardElement>(m_cards, *key);
        return nullptr;
    }

private:
    // One interface per key, kept by the registry and let go with the canvas's interface.
    template<typename Element>
    QAccessibleInterface* element(QHash<QString, QAccessible::Id>& made, const QString& key) const
    {
        auto found = made.constFind(key);
        if (found == made.cend())
            found = made.insert(key, QAccessible::registerAccessibleInterface(new Element(canvas(), key)));
        return QAccessible::accessibleInterface(*found);
    }

    mutable QHash<QString, QAccessible::Id> m_cards;
    mutable QHash<QString, QAccessible::Id> m_marks;
};

} // namespace

namespace NativeBeatBoardAccessibility {

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (className == u"NativeBeatBoardCanvas"_s && object && object->isWidgetType())
        return new CanvasElement(static_cast<NativeBeatBoardCanvas*>(object));
    return nullptr;
}

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    (void)installed;
}

} // namespace NativeBeatBoardAccessibility
