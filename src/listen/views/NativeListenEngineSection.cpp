/*
 * Shows the choice of engine as rows that read the model while they are being built. A click on a
 * row passes its engine and the script's current elements to the model, which makes the switch.
 * Whether the studio row or the notice appears is also settled at construction, and nothing here
 * updates the rows afterwards, so a changed selection or permission shows once the section is
 * built again.
 */
#include "listen/views/NativeListenEngineSection.h"

#include "listen/model/NativeListenModel.h"

#include "document/ScreenplayDocument.h"
#include "icons/SystemSymbol.h"
#include "navigator/InspectorComponents.h"
#include "navigator/InspectorStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using Engine = NativeListenModel::Engine;

namespace {

// One engine row; the whole row is the button.
class EngineRow : public QWidget {
public:
    // The model and the document are kept as references and must outlive the row. The selected
    // look is worked out here once, and a click doesn't restyle the row.
    EngineRow(NativeListenModel& model, ScreenplayDocument& document, Engine engine, const QString& title,
              const QString& detail, const QString& symbol, QWidget* parent)
        : QWidget(parent)
        , m_model(model)
        , m_document(document)
        , m_engine(engine)
    {
        const bool selected = model.engine() == engine;
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        auto* icon = new QLabel(this);
        // A fixed width makes the titles of both rows start at the same place, whatever the width
        // of their symbols.
        icon->setFixedSize(22, 18);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(SystemSymbol::pixmap(
            symbol, QSize(13, 13), selected ? InspectorStyle::accent(*this) : InspectorStyle::secondary(*this),
            devicePixelRatioF()));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto* titleLabel = new QLabel(title, this);
        titleLabel->setFont(InspectorStyle::font(InspectorStyle::TextStyle::callout, QFont::Medium));
        auto* detailLabel = new QLabel(detail, this);
        // The detail wraps within the width the layout gives it. The stretch on the text column
        // below hands it the spare width, which pushes the mark to the far edge.
        detailLabel->setWordWrap(true);
        detailLabel->setFont(InspectorStyle::font(InspectorStyle::TextStyle::caption));
        detailLabel->setStyleSheet(u"color: %1"_s.arg(InspectorStyle::secondary(*this).name()));
        texts->addWidget(titleLabel);
        texts->addWidget(detailLabel);
        row->addLayout(texts, 1);
        auto* mark = new QLabel(this);
        QColor markColor = InspectorStyle::secondary(*this);
        // The empty circle of an unselected row is drawn at half opacity, so that the accented
        // check mark stands out.
        markColor.setAlphaF(0.5f);
        mark->setPixmap(SystemSymbol::pixmap(selected ? u"checkmark.circle.fill"_s : u"circle"_s, QSize(15, 15),
                                             selected ? InspectorStyle::accent(*this) : markColor,
                                             devicePixelRatioF()));
        row->addWidget(mark);
        // The row is a plain widget with no text of its own, so assistive tools get its title and
        // detail from here.
        setAccessibleName(title + u", "_s + detail);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Acts on release and only inside the row, so a press can be called off by dragging away
    // before letting go. The labels don't handle the mouse themselves, so clicks on them reach the
    // row too.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The elements are read from the document at the click, so the model gets the script as it
        // is now and not as it was when the row was built. A click on the row already selected
        // calls choose() as well.
        if (rect().contains(event->position().toPoint()))
            m_model.choose(m_engine, m_document.model().elements);
    }

private:
    NativeListenModel& m_model;
    ScreenplayDocument& m_document;
    Engine m_engine;
};

} // namespace

// The on-device row is added in both cases. What the permission changes is the second row alone.
NativeListenEngineSection::NativeListenEngineSection(NativeListenModel& model, ScreenplayDocument& document,
                                                     QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new InspectorRow(new EngineRow(model, document, Engine::onDevice, u"On this computer"_s,
                                                     u"Free and unlimited. Your script never leaves this computer."_s,
                                                     u"laptopcomputer"_s, nullptr),
                                       this));
    column->addWidget(new InspectorDivider(44, this));
    if (model.studioAllowed()) {
        column->addWidget(
            new InspectorRow(new EngineRow(model, document, Engine::studio, u"Studio voices"_s,
                                           u"More range and feeling. Each scene you play is sent to a voice service."_s,
                                           u"waveform"_s, nullptr),
                             this));
    } else {
        // The notice is a plain widget without mouse handling, so while studio voices aren't
        // allowed this section offers no way to choose them.
        auto* notice = new QWidget();
        auto* row = new QHBoxLayout(notice);
        row->setContentsMargins(0, 0, 0, 0);
        auto* icon = new QLabel(notice);
        icon->setPixmap(SystemSymbol::pixmap(u"person.2"_s, QSize(14, 14), InspectorStyle::secondary(*notice)));
        auto* text = new QLabel(u"Listen and Analysis are turned off by someone on this script."_s, notice);
        // Wrapping lets the sentence take several lines in a narrow panel, and the top alignment
        // below keeps the icon beside the first of them.
        text->setWordWrap(true);
        text->setFont(InspectorStyle::font(InspectorStyle::TextStyle::callout));
        text->setStyleSheet(u"color: %1"_s.arg(InspectorStyle::secondary(*notice).name()));
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        column->addWidget(new InspectorRow(notice, this));
    }
}
