#include "automerge/AutomergeError.h"

#include "platform/JavaScriptError.h"

AutomergeError AutomergeError::fromJavaScript(const JavaScriptError& error)
{
    switch (error.kind) {
    case JavaScriptError::Kind::Exception:
        // wasm-bindgen turns a Rust panic into a PanicError, and after a trap refuses every further
        // call with "Module terminated"; anything else thrown is a refusal.
        if (error.name == QLatin1String("PanicError"))
            return {Kind::Panic, error.message};
        if (error.name == QLatin1String("RuntimeError") || error.message == QLatin1String("Module terminated"))
            return {Kind::Terminated, error.message};
        return {Kind::Library, error.message};
    case JavaScriptError::Kind::WrongThread:
        return {Kind::WrongThread, error.message};
    case JavaScriptError::Kind::Conversion:
        return {Kind::UnexpectedAnswer, error.message};
    case JavaScriptError::Kind::NoContext:
    case JavaScriptError::Kind::NotCallable:
        break;
    }
    return {Kind::Package, error.message};
}
