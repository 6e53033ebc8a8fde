#pragma once

#include "model/ScreenplayElement.h"
#include "platform/JSONValue.h"
#include "platform/VocabularyWord.h"

#include <QList>
#include <QString>

#include <optional>

// Recognises a screenplay in pages of positioned text, as PDF and Word files give them: it rebuilds the
// visual lines of every page, merges them into paragraphs, learns the script's margins and indents,
// removes page furniture and scene numbers, finds a title page and types every paragraph.
//
// Lengths are points; the origin is the page's bottom-left corner, y grows upwards, and an item's y is
// the bottom edge of its text. Stateless; may run on any thread.
namespace NativeLayoutImport {

// How the source paragraph of an item is aligned, as the coded form names it ("left", "center",
// "right"). A coded text outside the set is kept (as Other) and aligns nothing.
enum class Align : quint8 {
    Other,
    Left,
    Center,
    Right
};

using AlignWord = VocabularyWord<Align>;

} // namespace NativeLayoutImport

template<> struct VocabularyTexts<NativeLayoutImport::Align> {
    static constexpr std::array<QStringView, 4> texts{u"", u"left", u"center", u"right"};
};

namespace NativeLayoutImport {

struct Item {
    QString text; // may hold surrounding white space
    double x = 0;
    double y = 0;
    double width = 0;
    std::optional<AlignWord> align;   // when the source knows it
    std::optional<QString> styleHint; // an element type named by the source paragraph's style

    friend bool operator==(const Item&, const Item&) = default;
};

struct Page {
    double width = 0;
    double height = 0;
    QList<Item> items; // in the order the source gave them

    friend bool operator==(const Page&, const Page&) = default;

    // The coded form: {"width", "height", "items": [{"text", "x", "y", "width", "align"?, "styleHint"?}]}.
    JSONValue toJSON() const;
    static std::optional<Page> fromJSON(const JSONValue& value);
};

struct Result {
    QList<ScreenplayElement> elements; // ids 1, 2, 3 ...
    std::optional<QString> title;
    int uncertain = 0; // elements whose type was a judgement call
    int pages = 0;     // script pages, a title page not counted
    std::optional<QString> draftDate;

    friend bool operator==(const Result&, const Result&) = default;
};

// Never fails; pages without usable text give an empty result.
Result screenplay(const QList<Page>& pages);

} // namespace NativeLayoutImport
