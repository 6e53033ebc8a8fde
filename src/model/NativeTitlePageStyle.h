#pragma once

#include <QString>

// The style of one title-page text field. Its JSON form lives inside the title page's "styles" object.
struct NativeTitlePageStyle {
    QString align;
    bool bold = true;
    QString color;
    bool italic = false;
    bool strike = false;
    bool underline = false;

    friend bool operator==(const NativeTitlePageStyle&, const NativeTitlePageStyle&) = default;
};
