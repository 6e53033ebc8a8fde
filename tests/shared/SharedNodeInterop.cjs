// The Node side of the shared script interop test: the same npm package, driven through its public API.
//
//   node SharedNodeInterop.cjs <package folder> <saved script> <changes out> <node script out>
//
// Loads the saved script, edits its title and writes those changes; builds a script of its own from the
// genesis change and saves it. Prints the loaded script's first change, title and heads, and the heads of
// its own script, as JSON.
'use strict';

const fs = require('fs');
const [packageFolder, savedFile, changesFile, ownFile] = process.argv.slice(2);
const A = require(packageFolder);

const genesis = Buffer.from('hW9Kg0UFhzUBGAAQAAAAAAAAAAAAAAAAAAAAAAEBAAAAAA', 'base64url');

const loaded = A.load(new Uint8Array(fs.readFileSync(savedFile)), { actor: 'b0b0b0b0' });
const first = A.decodeChange(A.getAllChanges(loaded)[0]).hash;
const title = loaded.title.toString();
const edited = A.change(loaded, (d) => { A.splice(d, ['title'], 0, 0, 'Late '); });
fs.writeFileSync(changesFile, Buffer.concat(A.getChanges(loaded, edited).map((c) => Buffer.from(c))));

let own = A.merge(A.init({ actor: 'c0c0c0c0' }), A.load(genesis));
own = A.change(own, (d) => { d.title = 'From Node'; d.elements = []; });
fs.writeFileSync(ownFile, A.save(own));

process.stdout.write(JSON.stringify({ first, title, heads: A.getHeads(loaded), ownHeads: A.getHeads(own),
                                      editedHeads: A.getHeads(edited) }));
