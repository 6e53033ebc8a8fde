#pragma once

#include <QWidget>

#include <functional>

class NativeListenModel;
class ScreenplayDocument;

// Who reads: the computer's own voices or the studio voices, as two selectable rows; the studio row gives
// way to a notice while Listen and Analysis are off for a shared script.
class NativeListenEngineSection : public QWidget {
    Q_OBJECT

public:
    NativeListenEngineSection(NativeListenModel& model, ScreenplayDocument& document, QWidget* parent = nullptr);
};
