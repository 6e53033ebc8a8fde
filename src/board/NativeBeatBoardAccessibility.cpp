#include "board/NativeBeatBoardAccessibility.h"

#include "board/BeatCardView.h"
#include "board/NativeBeatBoardCanvas.h"
#include "board/NativeBeatBoardController.h"
#include "board/NativeBeatBoardMetrics.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

class CardElement final : public QAccessibleInterface {
public:
    CardElement(NativeBeatBoardCanvas* canvas, QString key) : m_canvas(canvas), m_key(std::move(key)) {}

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

class CanvasElement final : public QAccessibleWidget {
public:
    explicit CanvasElement(NativeBeatBoardCanvas* canvas) : QAccessibleWidget(canvas, QAccessible::Canvas) {}
    ~CanvasElement() override
    {
        for (const QAccessible::Id id : std::as_const(m_cards))
            QAccessible::deleteAccessibleInterface(id);
    }

    NativeBeatBoardCanvas* canvas() const { return static_cast<NativeBeatBoardCanvas*>(widget()); }
    int childCount() const override { return int(canvas()->controller().cards().size()) + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override
    {
        const auto& cards = canvas()->controller().cards();
        if (index < 0)
            return nullptr;
        if (index >= cards.size())
            return QAccessibleWidget::child(index - int(cards.size()));
        // One interface per card key, kept by the registry and let go with the canvas's interface.
        const QString& key = cards.at(index).id;
        auto found = m_cards.constFind(key);
        if (found == m_cards.cend())
            found = m_cards.insert(key, QAccessible::registerAccessibleInterface(new CardElement(canvas(), key)));
        return QAccessible::accessibleInterface(*found);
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
        const int widgetIndex = QAccessibleWidget::indexOfChild(child);
        return widgetIndex < 0 ? -1 : widgetIndex + int(cards.size());
    }

private:
    mutable QHash<QString, QAccessible::Id> m_cards;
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
