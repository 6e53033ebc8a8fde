#pragma once

// A spring's motion from rest at 0 to rest at 1, as the window's panels move: `response` is the period of
// the undamped spring in seconds, `dampingFraction` 1 settles without overshoot and less overshoots a
// little. Used as the easing of a Qt animation that runs for `settleMilliseconds()`.
struct NativeSpring {
    double response = 0.32;
    double dampingFraction = 1.0;

    // Where the spring is `seconds` after it was let go (0 at the start; 1 once settled).
    double value(double seconds) const;
    // How long it takes until it stays within a thousandth of 1.
    int settleMilliseconds() const;

    friend bool operator==(const NativeSpring&, const NativeSpring&) = default;
};
