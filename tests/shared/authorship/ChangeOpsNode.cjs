// The Node side of the change reader's check: each change of a file of change chunks as another client
// decodes it: its actor, first operation, hash and the objects its operations act on or make.
//
//   node ChangeOpsNode.cjs <package folder> <changes file>
'use strict';

const fs = require('fs');
const [packageFolder, changesFile] = process.argv.slice(2);
const A = require(packageFolder);
const { chunksOf } = require('../NodeChunks.cjs');

const out = [];
for (const chunk of chunksOf(new Uint8Array(fs.readFileSync(changesFile)))) {
  const change = A.decodeChange(chunk);
  const objects = new Set();
  change.ops.forEach((op, index) => {
    objects.add(op.obj);
    if (op.action.startsWith('make')) objects.add(`${change.startOp + index}@${change.actor}`);
  });
  out.push({ actor: change.actor, startOp: change.startOp, hash: change.hash, objects: [...objects].sort() });
}
process.stdout.write(JSON.stringify(out));
