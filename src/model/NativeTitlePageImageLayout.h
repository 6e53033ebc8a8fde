#pragma once

// Where the title-page image sits, in points on the 612 x 792 point page: `x` and `y` are the image's
// centre from the page's left and top edges.
struct NativeTitlePageImageLayout {
    double x = 306;
    double y = 86;
    double width = 216;
    double height = 96;

    // The frame moved and resized so that the image lies on the page; a value that is infinite or not a
    // number is replaced by its default first.
    NativeTitlePageImageLayout clampedToPage() const;

    friend bool operator==(const NativeTitlePageImageLayout&, const NativeTitlePageImageLayout&) = default;
};
