#pragma once

#include "document/WritingSprintStats.h"

#include <QList>

class ScreenplayElement;

namespace WritingSprintCounting {

// Lines (each kept element wrapped at its type's characters per line), estimated pages, scene headings
// with text, and words (runs between Unicode white space) of the elements not omitted. Pure, any thread.
WritingSprintStats measure(const QList<ScreenplayElement>& elements);

// `now` minus `baseline`, field by field, none below 0.
WritingSprintStats added(const WritingSprintStats& now, const WritingSprintStats& baseline);

} // namespace WritingSprintCounting
