#pragma once

#include "model/QuirewellDocumentModel.h"

#include <QByteArrayList>

// The model and Automerge heads a shared script's engine opened the script with; a new shared window
// starts from them.
struct NativeSharedOpened {
    QuirewellDocumentModel model;
    QByteArrayList heads;
};
