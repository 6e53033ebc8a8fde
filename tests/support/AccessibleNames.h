#pragma once

#include <QStringList>

class QWidget;

namespace QwTest {

// The elements under `root` a screen reader can move to (shown, taking the keyboard) that have no name, each
// by its role and class; empty when every one is named.
QStringList unnamedFocusables(QWidget& root);

} // namespace QwTest
