// The Node side of the membership field-order test: the operations of each change in a file of change
// chunks, in the order they were written, as [{action, key, value}] lines of JSON.
//
//   node MembershipFieldOrder.cjs <package folder> <changes file>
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
  const chunk = bytes.slice(at, i + length);
  at = i + length;
  const change = A.decodeChange(chunk);
  out.push(change.ops.map((op) => ({ action: op.action, key: op.key ?? null, value: op.value ?? null })));
}
process.stdout.write(JSON.stringify(out));
