// The Node side of the Automerge benchmark: the same installed package and the same operations as
// AutomergeBenchmark.cpp, timed in one Node process. Prints one JSON object of median milliseconds.
//
//   node AutomergeBenchmark.cjs <package folder> <the layer's AutomergeGlue.js> [runs]
'use strict';

const path = require('path');
const [packageFolder, glueScript, runsText] = process.argv.slice(2);
const runs = Number(runsText || 5);
const gluePath = path.join(packageFolder, 'dist/mjs/wasm_bindgen_output/nodejs/automerge_wasm.cjs');

const pageCount = 120;
const elementsPerPage = 25;
const elementCount = pageCount * elementsPerPage;
const spliceCount = 1000;
const kinds = ['sceneHeading', 'action', 'character', 'dialogue', 'parenthetical', 'transition'];
const bodies = [
  'INT. KITCHEN - NIGHT',
  'Rain runs down the window while Mara waits by the café door — listening, not moving, counting.',
  'MARA',
  'If you are going to knock, knock. Otherwise go home, it is late and I have work to finish.',
];

function elementText(i) {
  return 'Line ' + i + ': ' + bodies[i % bodies.length];
}

function now() {
  return Number(process.hrtime.bigint()) / 1e6;
}

function median(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

let firstTime = 0;
function time(work) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const start = now();
    work();
    times.push(now() - start);
  }
  firstTime = times[0];
  return median(times);
}

function loadLibrary() {
  delete require.cache[require.resolve(gluePath)];
  return require(gluePath);
}

let api = null;
const results = {};
results.loadLibrary = time(() => { api = loadLibrary(); });
results.loadLibraryFirst = firstTime;

function buildScript() {
  const doc = api.create({ actor: 'a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1' });
  const elements = doc.putObject('_root', 'elements', []);
  const texts = [];
  for (let i = 0; i < elementCount; i++) {
    const line = doc.insertObject(elements, i, {});
    doc.put(line, 'id', 1000000001 + i, 'int');
    doc.put(line, 'type', kinds[i % kinds.length], 'str');
    const text = doc.putObject(line, 'text', '');
    doc.splice(text, 0, 0, elementText(i));
    texts.push(text);
  }
  doc.commit('Build', 1700000000);
  return { doc, texts };
}

let script = null;
results.buildScript = time(() => {
  if (script)
    script.doc.free();
  script = buildScript();
});

results.splices = time(() => {
  for (let k = 0; k < spliceCount; k++) {
    script.doc.splice(script.texts[(k * 7) % elementCount], 5, 0, 'x');
    script.doc.commit(null, null);
  }
});

// Saving and loading the script as built, without the splices.
script.doc.free();
script = buildScript();
let saved = null;
results.save = time(() => { saved = script.doc.save(); });
results.load = time(() => { api.load(saved).free(); });
results.loadWithPatches = time(() => {
  const doc = api.create();
  const before = doc.getHeads();
  doc.loadIncremental(saved);
  doc.diff(before, doc.getHeads());
  doc.free();
});
// The whole script read at once, by the layer's own glue (its `tree`) over the same package.
const fs = require('fs');
const vm = require('vm');
const glue = vm.runInThisContext(fs.readFileSync(glueScript, 'utf8') + '\nQwAutomerge', { filename: glueScript });
results.readTree = time(() => { glue.tree(script.doc, '_root', null, false); });
// Loading with patches as the layer does it, by its own glue: each patch's objects and value types resolved.
results.loadWithPatchesResolved = time(() => {
  const doc = api.create();
  glue.applyWithPatches(doc, saved);
  doc.free();
});
results.savedBytes = saved.length;

process.stdout.write(JSON.stringify(results) + '\n');
