// The Node side of the membership field-order test: the operations of each change in a file of change
// chunks, in the order they were written, as [{action, key, value}] lines of JSON.
//
//   node MembershipFieldOrder.cjs <package folder> <changes file>
'use strict';

const fs = require('fs');
const [packageFolder, changesFile] = process.argv.slice(2);
const A = require(packageFolder);
const { chunksOf } = require('./NodeChunks.cjs');

const out = [];
for (const chunk of chunksOf(new Uint8Array(fs.readFileSync(changesFile)))) {
  const change = A.decodeChange(chunk);
  out.push(change.ops.map((op) => ({ action: op.action, key: op.key ?? null, value: op.value ?? null })));
}
process.stdout.write(JSON.stringify(out));
