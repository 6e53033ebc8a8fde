#pragma once

#include "platform/JavaScriptError.h"

#include <expected>

struct OpaqueJSContext;

// Installs into a context the few web globals packaged libraries expect of a browser: TextEncoder and
// TextDecoder (UTF-8 only), atob and btoa, crypto.getRandomValues (from OpenSSL's generator),
// DOMException, and a console whose log, info, debug, warn and error go to the qw.platform category.
std::expected<void, JavaScriptError> installJavaScriptWebGlobals(OpaqueJSContext* context);
