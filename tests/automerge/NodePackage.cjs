// The package's own low-level calls under Node (its WebAssembly through its wasm-bindgen glue for Node),
// for the tests that compare the module compiled to C with the package itself.
//
//   node NodePackage.cjs <package folder> lines <report.json>
//   node NodePackage.cjs <package folder> text <report.json>
//
// "lines": a document of three lines with ids and texts, committed once, saved, in hexadecimal.
// "text": a text committed once, with its hash, heads, content and length, and the refusals of the calls
// the tests make refused (each its error's name and message).
'use strict';

const fs = require('fs');
const [packageFolder, mode, reportFile] = process.argv.slice(2);
const low = require(packageFolder + '/dist/mjs/wasm_bindgen_output/nodejs/automerge_wasm.cjs');

function refusal(call) {
  try {
    call();
  } catch (e) {
    return { name: e.name, message: e.message };
  }
  return null;
}

let report;
switch (mode) {
case 'lines': {
  const doc = low.create({ actor: 'a1'.repeat(16) });
  const elements = doc.putObject('_root', 'elements', []);
  for (let i = 0; i < 3; ++i) {
    const line = doc.insertObject(elements, i, {});
    doc.put(line, 'id', 1000000001 + i, 'int');
    const text = doc.putObject(line, 'text', '');
    doc.splice(text, 0, 0, `Line ${i}: caf\u00e9 \u{1F600}`);
  }
  doc.commit('Build', 1700000000);
  report = { saved: Buffer.from(doc.save()).toString('hex') };
  break;
}
case 'text': {
  const actor = 'b2'.repeat(16);
  const doc = low.create({ actor });
  const text = doc.putObject('_root', 'text', '');
  doc.splice(text, 0, 0, 'Hello, caf\u00e9');
  const hash = doc.commit('One', 1700000000);
  report = {
    text,
    hash,
    heads: doc.getHeads(),
    content: doc.text(text),
    length: doc.length(text),
    refusals: {
      putIntoMissingObject: refusal(() => doc.put('99@' + actor, 'k', 1, 'int')),
      spliceBeyondTheEnd: refusal(() => doc.splice(text, 50, 0, 'x')),
      unknownMethod: refusal(() => doc.noSuchMethod()),
    },
  };
  break;
}
default:
  throw new Error('unknown mode ' + mode);
}
fs.writeFileSync(reportFile, JSON.stringify(report));
