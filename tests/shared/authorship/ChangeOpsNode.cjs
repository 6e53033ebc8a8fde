// The Node side of the change reader's check: each change of a file of change chunks as another client
// decodes it: its actor, first operation, hash, the objects its operations act on or make, how many
// operations it holds and the list and text elements it deletes.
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
  const deletions = [];
  change.ops.forEach((op, index) => {
    objects.add(op.obj);
    if (op.action.startsWith('make')) objects.add(`${change.startOp + index}@${change.actor}`);
    if (op.action === 'del' && op.elemId !== undefined) deletions.push([op.obj, op.elemId]);
  });
  out.push({ actor: change.actor, startOp: change.startOp, hash: change.hash, objects: [...objects].sort(),
             operations: change.ops.length, deletions });
}
process.stdout.write(JSON.stringify(out));
