#pragma once

#include <QByteArray>
#include <QString>

#include <expected>

struct AutomergeError;

// What a host loads: the package's wasm-bindgen glue (a CommonJS module) and the WebAssembly module
// it instantiates, exactly as the pinned npm package ships them.
//
// The build embeds both from the installed package (third_party/automerge/node_modules, put there by
// scripts/install-deps from the lock file) as Qt resources, so a built program carries the package it
// was built with and reads nothing from node_modules at run time. The WebAssembly module is compiled
// from these bytes directly; the package's base64 copy inside its bundled scripts is never used.
struct AutomergePackage {
    QString glueSource; // dist/mjs/wasm_bindgen_output/nodejs/automerge_wasm.cjs
    QByteArray wasm;    // dist/automerge.wasm

    // The package built into the program.
    static std::expected<AutomergePackage, AutomergeError> embedded();
};
