#pragma once

#include "model/QuirewellStats.h"
#include "model/ScreenplayElementList.h"

#include <QList>

#include <concepts>
#include <memory>

// A page and word measure that keeps a cache between calls, held as a plain copyable value. The layout
// area's ScreenplayMeasure is the real one; the model holds it through this wrapper because layout builds
// on the model, not the other way round.
//
//     ScriptMeasure measure{ScreenplayMeasure()};
//     QuirewellStats stats = measure.stats(elements); // the next call reuses what did not change
class ScriptMeasure {
public:
    ScriptMeasure() = default;

    template<typename Measure>
        requires(!std::same_as<std::remove_cvref_t<Measure>, ScriptMeasure>)
        && requires(Measure m, const ScreenplayElementList& e) {
               {
                   m.stats(e)
               } -> std::convertible_to<QuirewellStats>;
           }
    explicit ScriptMeasure(Measure measure)
        : m_measure(std::make_unique<Holder<Measure>>(std::move(measure)))
    {}

    ScriptMeasure(const ScriptMeasure& other)
        : m_measure(other.m_measure ? other.m_measure->clone() : nullptr)
    {}
    ScriptMeasure& operator=(const ScriptMeasure& other)
    {
        if (this != &other)
            m_measure = other.m_measure ? other.m_measure->clone() : nullptr;
        return *this;
    }
    ScriptMeasure(ScriptMeasure&&) noexcept = default;
    ScriptMeasure& operator=(ScriptMeasure&&) noexcept = default;

    // Whether a real measure is held; an empty one counts nothing.
    bool isValid() const { return m_measure != nullptr; }
    // Whether the measure has measured any elements yet. A measure that keeps no element list of its own
    // reads as holding some, so that nothing replaces it.
    bool holdsElements() const { return m_measure && m_measure->holdsElements(); }

    // The pages and words of `elements`; zero counts from an empty measure.
    QuirewellStats stats(const ScreenplayElementList& elements)
    {
        return m_measure ? m_measure->stats(elements) : QuirewellStats{};
    }

private:
    struct Base {
        virtual ~Base() = default;
        virtual std::unique_ptr<Base> clone() const = 0;
        virtual QuirewellStats stats(const ScreenplayElementList& elements) = 0;
        virtual bool holdsElements() const = 0;
    };
    template<typename Measure> struct Holder final : Base {
        explicit Holder(Measure m)
            : measure(std::move(m))
        {}
        std::unique_ptr<Base> clone() const override { return std::make_unique<Holder>(measure); }
        QuirewellStats stats(const ScreenplayElementList& elements) override { return measure.stats(elements); }
        bool holdsElements() const override
        {
            if constexpr (requires { measure.elements().isEmpty(); })
                return !measure.elements().isEmpty();
            else
                return true;
        }
        Measure measure;
    };

    std::unique_ptr<Base> m_measure;
};
