#pragma once

#include <QWidget>

// The settings window. Its sections arrive with the preferences they show.
class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr auto identifier = "settings";

    explicit SettingsWindow(QWidget* parent = nullptr);
};
