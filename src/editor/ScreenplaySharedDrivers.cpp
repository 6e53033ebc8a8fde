#include "editor/ScreenplaySharedDrivers.h"

#include "editor/ScreenplayTextView.h"

ScreenplayCollisionMarksLayer::ScreenplayCollisionMarksLayer(QWidget* parent)
    : QWidget(parent)
{
    // Drawn over the text; clicks and keys belong to the text view.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void ScreenplayCollisionMarksLayer::rebuild()
{
    ++m_rebuilds;
    update();
}

ScreenplayCollisionMarksLayer* NativeSharedEditorWindow::makeMarksLayer(ScreenplayTextView& textView)
{
    return new ScreenplayCollisionMarksLayer(&textView);
}
