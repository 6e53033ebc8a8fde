// The Node side of the Automerge interop tests: the same npm package, driven through its public API.
//
//   node NodeInterop.cjs <package folder> inspect <document> <report.json>
//   node NodeInterop.cjs <package folder> edit <document> <changes out> <report.json>
//   node NodeInterop.cjs <package folder> fork <document> <heads.json> <report.json>
//
// Every report holds the document's content as JSON, its heads and its history ("inspect" also the
// document as Node saves it again, in hexadecimal); "edit" adds the
// patches of its edits and the object id of every object on each patch's path.
'use strict';

const fs = require('fs');
const [packageFolder, mode, ...args] = process.argv.slice(2);
const A = require(packageFolder);

const editor = 'b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0';
const forker = 'f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0';

function load(file, actor) {
  return A.load(new Uint8Array(fs.readFileSync(file)), actor ? { actor } : undefined);
}

function report(doc) {
  return {
    json: A.toJS(doc),
    heads: A.getHeads(doc),
    history: A.getAllChanges(doc).map((bytes) => {
      const change = A.decodeChange(bytes);
      return { hash: change.hash, actor: change.actor, seq: change.seq, time: change.time,
               message: change.message, deps: change.deps };
    }),
  };
}

function write(file, value) {
  fs.writeFileSync(file, JSON.stringify(value));
}

// The object ids along a patch's path, looked up through the document's own objects.
function pathObjects(doc, path) {
  const ids = [A.getObjectId(doc)];
  let object = doc;
  for (const prop of path) {
    const child = object[prop];
    if (child !== null && typeof child === 'object') {
      object = child;
      ids.push(A.getObjectId(child));
    } else if (typeof child === 'string') {
      ids.push(A.getObjectId(object, prop)); // a text object reads as a string
      break;
    } else {
      break;
    }
  }
  return ids;
}

switch (mode) {
case 'inspect': {
  const [documentFile, reportFile] = args;
  const doc = load(documentFile);
  // The document saved again by Node: the same bytes as the file when both sides are the same library.
  write(reportFile, { ...report(doc), saved: Buffer.from(A.save(doc)).toString('hex') });
  break;
}
case 'edit': {
  const [documentFile, changesFile, reportFile] = args;
  let doc = load(documentFile, editor);
  const before = A.getHeads(doc);
  doc = A.change(doc, { message: 'Node edit', time: 1700000100 }, (d) => {
    A.splice(d, ['elements', 1, 'text'], 2, 1, 'é😀');
    d.elements.insertAt(0, { id: 77, type: 'action', text: 'Inserted by Node' });
    d.elements[4].type = 'dialogue';
    delete d.elements[3].extra;
    d.elements.deleteAt(5);
    d.count = 12;
  });
  const after = A.getHeads(doc);
  fs.writeFileSync(changesFile, A.saveSince(doc, before));
  const patches = A.diff(doc, before, after);
  write(reportFile, Object.assign(report(doc), {
    patches,
    objects: patches.map((patch) => pathObjects(doc, patch.path)),
  }));
  break;
}
case 'fork': {
  const [documentFile, headsFile, reportFile] = args;
  let doc = load(documentFile);
  const heads = JSON.parse(fs.readFileSync(headsFile, 'utf8'));
  let fork = A.clone(A.view(doc, heads), { actor: forker });
  fork = A.change(fork, { message: 'Fork edit', time: 1700000200 }, (d) => {
    A.splice(d, ['elements', 0, 'text'], 0, 0, 'FORK ');
  });
  doc = A.merge(doc, fork);
  write(reportFile, Object.assign(report(doc), { forkHeads: A.getHeads(fork) }));
  break;
}
default:
  throw new Error('unknown mode ' + mode);
}
