#include "window/PrintPanelPaper.h"

#include <QComboBox>
#include <QEvent>
#include <QPageSize>
#include <QPrintDialog>
#include <QRadioButton>

namespace {

// Qt's names for the properties' paper list and orientation buttons.
constexpr auto paperList = "pageSizeCombo";
constexpr const char* turns[] = {"portrait", "landscape", "reversePortrait", "reverseLandscape"};

void showLetter(QWidget& properties)
{
    auto* paper = properties.findChild<QComboBox*>(QLatin1StringView(paperList));
    if (!paper)
        return;
    // Choosing the queue's letter sets the panel's own paper and the queue's paper option with it.
    for (int i = 0; i < paper->count(); ++i) {
        if (qvariant_cast<QPageSize>(paper->itemData(i)).id() == QPageSize::Letter) {
            paper->setCurrentIndex(i);
            break;
        }
    }
    paper->setEnabled(false);
    for (const char* name : turns)
        if (auto* turn = properties.findChild<QRadioButton*>(QLatin1StringView(name)))
            turn->setEnabled(false);
}

// The properties are a dialog the panel makes when they are first asked for (and again for another
// printer): each child of the panel is watched until it shows.
class Watch final : public QObject {
public:
    explicit Watch(QPrintDialog& panel)
        : QObject(&panel)
    {
        for (QObject* child : panel.children())
            if (child->isWidgetType())
                child->installEventFilter(this);
        panel.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded && watched == parent()) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType())
                child->installEventFilter(this);
        } else if (event->type() == QEvent::Show && watched != parent()) {
            showLetter(*static_cast<QWidget*>(watched));
        }
        return false;
    }
};

} // namespace

void PrintPanelPaper::showLetter(QPrintDialog& panel)
{
    new Watch(panel);
}
