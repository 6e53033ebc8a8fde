// The Node side of SharedModelBenchmark.cpp: the same package building a 120-page shared script on the
// genesis root by the layout (3,000 lines), typing 1,000 single characters into it, one change each, and
// inserting lines into its middle (one, and 200).
// Prints one JSON object of milliseconds.
'use strict';

const A = require(process.argv[2]);
const genesis = Buffer.from('hW9Kg0UFhzUBGAAQAAAAAAAAAAAAAAAAAAAAAAEBAAAAAA==', 'base64');
const bodies = ['INT. KITCHEN - NIGHT',
  'Rain runs down the window while Mara waits by the cafe door, listening, not moving, counting.',
  'MARA', 'If you are going to knock, knock. Otherwise go home, it is late and I have work to finish.'];

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}
function percentile95(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(sorted.length * 0.95) - 1)];
}

function create() {
  let doc = A.load(new Uint8Array(genesis), { actor: 'a1'.repeat(16) });
  doc = A.change(doc, { time: 1700000000 }, (d) => {
    d.beats = {};
    d.elements = [];
    for (let i = 0; i < 3000; i++)
      d.elements.push({ id: i + 1, type: new A.ImmutableString('action'), text: `Line ${i}: ${bodies[i % 4]}` });
    d.meta = { title: new A.ImmutableString('Bench') };
    d.notes = {};
    d.schema = 1;
  });
  return doc;
}

const creates = [];
let doc;
for (let round = 0; round < 3; round++) {
  const start = performance.now();
  doc = create();
  creates.push(performance.now() - start);
}
const keystrokes = [];
for (let k = 0; k < 1000; k++) {
  const line = (k * 7) % 3000;
  const start = performance.now();
  doc = A.change(doc, (d) => { A.splice(d, ['elements', line, 'text'], 0, 0, 'x'); });
  keystrokes.push(performance.now() - start);
}
// Lines inserted into the middle of the script, one change each: a Return (one line) and a paste of 200.
function inserts(count, rounds) {
  const times = [];
  let next = 1000000;
  for (let round = 0; round < rounds; round++) {
    const start = performance.now();
    doc = A.change(doc, (d) => {
      const lines = [];
      for (let k = 0; k < count; k++, next++)
        lines.push({ id: next, type: new A.ImmutableString('action'), text: `Pasted ${next}: ${bodies[k % 4]}` });
      d.elements.splice(1500, 0, ...lines);
    });
    times.push(performance.now() - start);
  }
  return median(times);
}
const insertLineMedian = inserts(1, 20);
const insert200LinesMedian = inserts(200, 10);
process.stdout.write(JSON.stringify({ create: median(creates), keystrokeMedian: median(keystrokes),
                                      keystrokeP95: percentile95(keystrokes), insertLineMedian, insert200LinesMedian }));
