// The Node side of the shared script interop tests: the same npm package, reading and writing a shared
// script by the layout's rules with nothing but the package's public API.
//
//   node SharedScriptNode.cjs <package folder> read <document> <report.json>
//   node SharedScriptNode.cjs <package folder> build <genesis change> <document out>
//   node SharedScriptNode.cjs <package folder> edit <document> <changes out>
'use strict';

const fs = require('fs');
const [packageFolder, mode, ...args] = process.argv.slice(2);
const A = require(packageFolder);

// A scalar string reads as an ImmutableString; a text object reads as a plain string.
function scalarString(value) {
  return value instanceof A.ImmutableString ? value.val : undefined;
}
function textOf(value) {
  return typeof value === 'string' ? value : undefined;
}
function compareText(a, b) {
  a = typeof a === 'string' ? a : (scalarString(a) ?? '');
  b = typeof b === 'string' ? b : (scalarString(b) ?? '');
  return a < b ? -1 : a > b ? 1 : 0;
}
function compareIds(a, b) {
  if (typeof a === 'number') return typeof b === 'number' ? (a < b ? -1 : b < a ? 1 : 0) : -1;
  if (typeof b === 'number') return 1;
  return compareText(a, b);
}
function plain(value) {
  if (value instanceof A.ImmutableString) return value.val;
  if (Array.isArray(value)) return value.map(plain);
  if (value && typeof value === 'object' && !(value instanceof Date) && !(value instanceof Uint8Array)) {
    const out = {};
    for (const key of Object.keys(value)) out[key] = plain(value[key]);
    return out;
  }
  return value;
}

function read(doc) {
  const elements = [];
  for (const item of doc.elements) {
    if (!item || typeof item !== 'object' || Array.isArray(item)) continue;
    const text = textOf(item.text) ?? '';
    const deletedAs = scalarString(item.deletedAs);
    if (deletedAs !== undefined && deletedAs === text) continue;
    if (typeof item.id !== 'number' || !Number.isInteger(item.id)) continue;
    elements.push({ id: item.id, type: scalarString(item.type) ?? textOf(item.type) ?? '', text,
                    restored: deletedAs !== undefined });
  }
  const notes = Object.entries(doc.notes)
    .filter(([, note]) => note && typeof note === 'object')
    .map(([key, note]) => {
      let id = note.id;
      if (id === undefined) {
        if (key.startsWith('number:') && !Number.isNaN(Number(key.slice(7)))) id = Number(key.slice(7));
        else if (key.startsWith('string:')) id = key.slice(7);
        else id = key;
      }
      return { id: plain(id), body: textOf(note.body) ?? '', createdAt: plain(note.createdAt) };
    })
    .sort((a, b) => compareText(a.createdAt, b.createdAt) || compareIds(a.id, b.id))
    .map(({ id, body }) => ({ id: String(id), body }));
  const beats = Object.values(doc.beats)
    .map((card) => ({ id: plain(card.id), title: textOf(card.title) ?? '', order: card.order }))
    .sort((a, b) => ((a.order ?? 0) - (b.order ?? 0)) || compareIds(a.id, b.id))
    .map(({ title }) => title);
  return { title: scalarString(doc.meta.title) ?? '', elements, notes, beats };
}

// A script by the layout: the genesis root, then one change with typed keys, Int and F64 numbers.
function build(genesis) {
  const actor = 'e0'.repeat(16);
  let doc = A.load(new Uint8Array(genesis), { actor });
  doc = A.change(doc, { time: 1700000000 }, (d) => {
    d.actors = { [actor + '/node-user']: {} };
    d.beats = { 'number:3': { id: 3, order: 1, title: 'Second card', note: '' },
                'string:b1': { id: new A.ImmutableString('b1'), order: 0, title: 'First card', note: 'n' } };
    d.createdAt = new A.ImmutableString('2024-01-01T00:00:00Z');
    d.documentSettings = {};
    d.elements = [
      { id: 1000000001, type: new A.ImmutableString('scene'), text: 'EXT. ROOF - DAWN' },
      { id: 1000000002, type: new A.ImmutableString('action'), text: 'Wind. 😀' },
      { id: 1000000003, type: new A.ImmutableString('action'), text: 'Gone.', deletedAs: new A.ImmutableString('Gone.') },
      { id: 0, type: new A.ImmutableString('action'), text: 'Zero' },
    ];
    d.id = new A.ImmutableString('node-script');
    d.membership = { invites: {}, members: { 'node-user': { by: new A.ImmutableString('node-user'), role: new A.ImmutableString('owner') } } };
    d.meta = { title: new A.ImmutableString('From Node') };
    d.notes = { 'string:n': { id: new A.ImmutableString('n'), elementId: 1000000001, body: 'Note body',
                              createdAt: new A.ImmutableString('2024-01-02T00:00:00Z') },
                'number:NaN': { elementId: 1000000002, body: 'No id', createdAt: new A.ImmutableString('2024-01-01T00:00:00Z') } };
    d.revisions = [];
    d.schema = 1;
    d.titlePage = {};
    // Only a direct put keeps the F64 kind (inside a new object it would become a map).
    d.elements[3].id = new A.Float64(0);
    d.beats['string:b1'].order = new A.Float64(0);
  });
  return doc;
}

function load(file) {
  return A.load(new Uint8Array(fs.readFileSync(file)), { actor: 'd0'.repeat(16) });
}

if (mode === 'read') {
  fs.writeFileSync(args[1], JSON.stringify(read(load(args[0]))));
} else if (mode === 'build') {
  fs.writeFileSync(args[1], A.save(build(fs.readFileSync(args[0]))));
} else if (mode === 'edit') {
  const doc = load(args[0]);
  const heads = A.getHeads(doc);
  const edited = A.change(doc, (d) => {
    A.splice(d, ['elements', 0, 'text'], 0, 0, 'Node: ');
    d.meta.title = new A.ImmutableString('Edited in Node');
  });
  const changes = A.getChanges(A.view(edited, heads), edited);
  fs.writeFileSync(args[1], Buffer.concat(changes.map((c) => Buffer.from(c))));
} else {
  throw new Error('unknown mode ' + mode);
}
