#pragma once

#include "document/NativeScriptStorage.h"

#include <QLabel>
#include <QString>

// A caption-sized label saying where a script lives, "This Computer" (a file here) or "Quirewell
// Cloud", with a tooltip; the library window shows one in each script row.
class NativeScriptLocationLabel : public QLabel {
    Q_OBJECT

public:
    struct Content {
        QString title;
        QString symbol; // the system symbol's name
        QString toolTip;

        friend bool operator==(const Content&, const Content&) = default;
    };

    static Content content(NativeScriptStorage storage);

    explicit NativeScriptLocationLabel(NativeScriptStorage storage, QWidget* parent = nullptr);

    void setStorage(NativeScriptStorage storage);
};
