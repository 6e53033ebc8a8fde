// The Node side of the shared-open benchmark: the same installed package loading the same script's bytes
// the opening loads (the service's snapshot, compressed, and the local record's form, uncompressed), and
// the layer's own glue reading the element list whole (its `tree`) from the loaded document. Prints one
// JSON object of median milliseconds.
//
//   node SharedSessionOpenBenchmark.cjs <package folder> <the layer's AutomergeGlue.js> <snapshot> <record> [runs]
'use strict';

const fs = require('fs');
const path = require('path');
const vm = require('vm');

const [packageFolder, glueScript, snapshotFile, recordFile, runsText] = process.argv.slice(2);
const runs = Number(runsText || 5);
const api = require(path.join(packageFolder, 'dist/mjs/wasm_bindgen_output/nodejs/automerge_wasm.cjs'));
const glue = vm.runInThisContext(fs.readFileSync(glueScript, 'utf8') + '\nQwAutomerge', { filename: glueScript });

function now() {
  return Number(process.hrtime.bigint()) / 1e6;
}

function median(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function time(work) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const start = now();
    work();
    times.push(now() - start);
  }
  return median(times);
}

const snapshot = fs.readFileSync(snapshotFile);
const record = fs.readFileSync(recordFile);
const results = {};
results.loadSnapshot = time(() => { api.load(snapshot).free(); });
results.loadRecord = time(() => { api.load(record).free(); });
const doc = api.load(snapshot);
const elements = doc.getWithType('_root', 'elements')[1];
results.readElements = time(() => { glue.tree(doc, elements, null, false); });
doc.free();
results.snapshotBytes = snapshot.length;
results.recordBytes = record.length;

process.stdout.write(JSON.stringify(results) + '\n');
