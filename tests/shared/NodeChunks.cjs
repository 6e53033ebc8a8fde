// For the Node sides of the shared-script tests: a file of Automerge chunks laid end to end, split into
// chunks. Each chunk's length comes from its header (magic, checksum, type, uLEB128 length).
'use strict';

function chunksOf(bytes) {
  const chunks = [];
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
    chunks.push(bytes.slice(at, i + length));
    at = i + length;
  }
  return chunks;
}

module.exports = { chunksOf };
