#pragma once

#include "document/NativeScriptStorage.h"

#include <QString>
#include <QWidget>

class QLabel;

// A caption-sized label saying where a script lives, a symbol and a title, "This Computer" (a file here)
// or "Quirewell Cloud", with a tooltip; the library window shows one in each script row. Both parts are
// always shown, in the secondary colour.
class NativeScriptLocationLabel : public QWidget {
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

    QString text() const;
    QString symbolName() const { return m_content.symbol; }
    QLabel* iconLabel() const { return m_icon; }
    QLabel* titleLabel() const { return m_title; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void drawSymbol();

    Content m_content;
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
};
