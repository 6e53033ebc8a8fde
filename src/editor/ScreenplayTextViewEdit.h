#pragma once

#include "editor/ScreenplayTextView.h"

// One edit of the text view's own: while it runs the delegate does not take the text in; finish() ends
// it and, when the text changed, tells the delegate once.
class ScreenplayTextViewEdit {
public:
    explicit ScreenplayTextViewEdit(ScreenplayTextView& view)
        : m_view(view)
        , m_changeCount(view.m_changeCount)
    {
        ++m_view.m_editDepth;
    }
    ScreenplayTextViewEdit(const ScreenplayTextViewEdit&) = delete;
    ScreenplayTextViewEdit& operator=(const ScreenplayTextViewEdit&) = delete;
    ~ScreenplayTextViewEdit()
    {
        if (!m_finished)
            --m_view.m_editDepth;
    }

    // Whether the text changed since the edit began.
    bool changed() const { return m_view.m_changeCount != m_changeCount; }

    // Ends the edit; the caret should stand where it belongs by now.
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        --m_view.m_editDepth;
        if (changed())
            m_view.didChangeText();
        else
            m_view.notifySelectionIfMoved();
    }

private:
    ScreenplayTextView& m_view;
    quint64 m_changeCount;
    bool m_finished = false;
};
