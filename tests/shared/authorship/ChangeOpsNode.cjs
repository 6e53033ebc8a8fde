// The Node side of the change reader's check: each change of a file of change chunks as another client
// decodes it: its actor, first operation, hash and the objects its operations act on or make.
//
//   node ChangeOpsNode.cjs <package folder> <changes file>
'use strict';

const fs = require('fs');
const [packageFolder, changesFile] = process.argv.slice(2);
const A = require(packageFolder);

// A file of chunks end to end: each chunk's length comes from its header (magic, checksum, type, length).
const bytes = new Uint8Array(fs.readFileSync(changesFile));
const out = [];
let at = 0;
while (at < bytes.length) {
  let length = 0;
  let shift = 0;
  let i = at + 9;
  for (;;) {
    const b = bytes[i++];
    length += (b & 0x7f) * 2 ** shift;
    shift += 7;
    if ((b & 0x80) === 0) break;
  }
  const change = A.decodeChange(bytes.slice(at, i + length));
  at = i + length;
  const objects = new Set();
  change.ops.forEach((op, index) => {
    objects.add(op.obj);
    if (op.action.startsWith('make')) objects.add(`${change.startOp + index}@${change.actor}`);
  });
  out.push({ actor: change.actor, startOp: change.startOp, hash: change.hash, objects: [...objects].sort() });
}
process.stdout.write(JSON.stringify(out));
