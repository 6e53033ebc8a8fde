#pragma once

#include "window/DocumentWindowTools.h"

#include <memory>

// The tools a window has while no area installed its own: Listen and Analysis are off, nothing plays,
// nothing is hidden. The notice of the shared tools still holds what the window writes into it.
namespace AbsentWindowTools {

std::unique_ptr<DocumentListenModel> listenModel();
std::unique_ptr<DocumentAnalysisModel> analysisModel();
std::unique_ptr<DocumentSharedTools> sharedTools();
ListenAndAnalysisSwitch& listenAndAnalysis();

} // namespace AbsentWindowTools
