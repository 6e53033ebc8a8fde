#pragma once

#include "errors/NativeAnyError.h"

#include <QString>

// The user-facing text of any error the cloud library shows: the service client's, the credential
// store's, a refused folder write, the coordinator's opening errors.
namespace NativeCloudLibraryDescription {

QString of(const NativeAnyError& error);

} // namespace NativeCloudLibraryDescription
