#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

// Closed sets of words that files and the wire carry as text ("left", "succeeded", "yellow", ...) are
// enums in the code; the text is mapped where the file or the wire is read and written, and everywhere
// else the code compares the enum.
//
// A vocabulary is an enum whose first value, Other, stands for a text outside the set, and a
// specialisation of `VocabularyTexts` that lists the texts in the enum's order, Other's empty:
//
//     enum class Side : quint8 { Other, Left, Right };
//     template <> struct VocabularyTexts<Side> {
//         static constexpr std::array<QStringView, 3> texts{u"", u"left", u"right"};
//     };
//
// `VocabularyWord<Side>` then holds a value as read: the enum, and for Other the text itself, so that a
// text this program does not know is written back unchanged.
template<typename Enum> struct VocabularyTexts;

namespace Vocabulary {

// The value a text names, compared exactly (case and all); Other for a text not listed.
template<typename Enum> Enum value(QStringView text)
{
    constexpr auto& texts = VocabularyTexts<Enum>::texts;
    for (std::size_t i = 1; i < texts.size(); ++i) {
        if (text == texts[i])
            return Enum(i);
    }
    return Enum::Other;
}

// The text a known value is written as; empty for Other.
template<typename Enum> QString text(Enum value)
{
    const QStringView text = VocabularyTexts<Enum>::texts[std::size_t(value)];
    return QString::fromRawData(text.data(), text.size());
}

// Every known value, Other left out, in the enum's order.
template<typename Enum> constexpr auto knownValues()
{
    constexpr std::size_t count = VocabularyTexts<Enum>::texts.size();
    std::array<Enum, count - 1> all{};
    for (std::size_t i = 1; i < count; ++i)
        all[i - 1] = Enum(i);
    return all;
}

} // namespace Vocabulary

// One word of a vocabulary as a file or the wire gave it: a known value, or Other with the text it came
// as. Two words are equal when their values are, and for Other their texts too (code unit by code unit).
template<typename Enum> class VocabularyWord {
public:
    VocabularyWord() = default;
    // A known value (Other gives Other with no text).
    VocabularyWord(Enum value)
        : m_value(value)
    {}

    // The word a text names; a text outside the vocabulary is kept, as Other.
    static VocabularyWord fromText(const QString& text)
    {
        VocabularyWord word(Vocabulary::value<Enum>(text));
        if (word.m_value == Enum::Other)
            word.m_otherText = text;
        return word;
    }

    Enum value() const { return m_value; }
    // The text to write: a known value's, or the text an Other came as.
    QString text() const { return m_value == Enum::Other ? m_otherText : Vocabulary::text(m_value); }

    friend bool operator==(const VocabularyWord&, const VocabularyWord&) = default;
    friend bool operator==(const VocabularyWord& word, Enum value) { return word.m_value == value; }

private:
    Enum m_value = Enum::Other;
    QString m_otherText; // kept only for Other
};

namespace Vocabulary {

// An optional field as read and as written: absent stays absent.
template<typename Enum> std::optional<VocabularyWord<Enum>> optionalWord(const std::optional<QString>& text)
{
    return text ? std::optional(VocabularyWord<Enum>::fromText(*text)) : std::nullopt;
}

template<typename Enum> std::optional<QString> optionalText(const std::optional<VocabularyWord<Enum>>& word)
{
    return word ? std::optional(word->text()) : std::nullopt;
}

} // namespace Vocabulary
