#pragma once

// The patches of a change cannot be followed line by line; the shown lines are rebuilt instead.
struct ShownLinesMismatch {
    friend bool operator==(const ShownLinesMismatch&, const ShownLinesMismatch&) = default;
};
