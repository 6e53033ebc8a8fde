#pragma once

#include "document/ScreenplayDocument.h"

#include <QPointer>

// Holds a script still while it moves between this computer and the cloud, and lets it go when the move
// ends, however it ends. A document that closed meanwhile is left alone.
class NativeMoveFreeze {
public:
    explicit NativeMoveFreeze(ScreenplayDocument* document)
        : m_document(document)
    {
        if (m_document)
            m_document->freezes().setMovingStorage(true);
    }
    ~NativeMoveFreeze()
    {
        if (m_document)
            m_document->freezes().setMovingStorage(false);
    }
    NativeMoveFreeze(const NativeMoveFreeze&) = delete;
    NativeMoveFreeze& operator=(const NativeMoveFreeze&) = delete;

private:
    QPointer<ScreenplayDocument> m_document;
};
