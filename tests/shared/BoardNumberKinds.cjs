// The Node side of the board's number-kinds test: with the same npm package, reads one card of a shared
// script's board and reports, for each of its number fields, the value it reads and the kind the
// document stores it as ("int", "float64", ...), as the change that last wrote it says.
//
//   node BoardNumberKinds.cjs <package folder> <document> <card key> <report.json>
'use strict';

const fs = require('fs');
const [packageFolder, documentPath, cardKey, reportPath] = process.argv.slice(2);
const A = require(packageFolder);

const doc = A.load(new Uint8Array(fs.readFileSync(documentPath)));
const card = doc.beats[cardKey];
if (!card) throw new Error('no card ' + cardKey);
const cardId = A.getObjectId(card);

// The history is one writer's, in order: the last set of a field is its current value.
const kinds = {};
for (const change of A.getAllChanges(doc)) {
  for (const op of A.decodeChange(change).ops) {
    const numeric = typeof op.value === 'number' || typeof op.value === 'bigint';
    if (op.obj === cardId && op.action === 'set' && numeric) kinds[op.key] = op.datatype;
  }
}
const values = {};
// Large integers may come as BigInt; the report holds them as JSON numbers.
for (const key of Object.keys(kinds)) values[key] = typeof card[key] === 'bigint' ? Number(card[key]) : card[key];
fs.writeFileSync(reportPath, JSON.stringify({ values, kinds }));
