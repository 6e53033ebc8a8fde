#pragma once

#include "library/QuirewellBrandAssets.h"

#include <QWidget>

#include <optional>

// The horizontal wordmark in the text colour, drawn at whatever size its container gives it. When the
// image is missing, the launch mark and the name "Quirewell" stand side by side instead, 8 apart.
class QuirewellWordmark : public QWidget {
    Q_OBJECT

public:
    // With the application's wordmark image.
    explicit QuirewellWordmark(QWidget* parent = nullptr);
    // With the given image, or the fallback for none.
    QuirewellWordmark(std::optional<QuirewellBrandImage> image, QWidget* parent = nullptr);

    bool showsFallback() const { return !m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QuirewellBrandImage> m_image;
};
