#pragma once

#include "library/QuirewellBrandAssets.h"

#include <QWidget>

#include <optional>

// The square launch mark, 36 × 36, in the accent colour; the "doc.text" symbol stands in when the
// image is missing.
class QuirewellLaunchMark : public QWidget {
    Q_OBJECT

public:
    static constexpr int side = 36;

    // With the application's launch mark image.
    explicit QuirewellLaunchMark(QWidget* parent = nullptr);
    // With the given image, or the fallback for none.
    QuirewellLaunchMark(std::optional<QuirewellBrandImage> image, QWidget* parent = nullptr);

    bool showsFallback() const { return !m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QuirewellBrandImage> m_image;
};
