// The host side of the Automerge layer: installs the package's wasm-bindgen module and gives the C++
// layer the few operations whose answers need reshaping before they can leave the engine as JSON.
//
// Values travel as [datatype, payload] pairs: "str", "int", "uint", "f64", "boolean", "null",
// "counter", "timestamp" (milliseconds since 1970), "bytes" (lowercase hexadecimal) and the objects
// "map", "list", "text", "table" (payload: the object id). 64-bit integers the engine holds as big
// integers travel as decimal text so that no digit is lost.
var QwAutomerge = (function () {
  'use strict';

  var api = null;
  var objectTypes = { map: true, list: true, text: true, table: true };

  // Runs the package's CommonJS module; its one import is the WebAssembly file, read through fs. An
  // engine that keeps compiled modules for the process (QwEngine.compileModule) compiles the package's
  // bytes once; the package's own `new WebAssembly.Module` is pointed at it while the module loads.
  function install(factory, wasmBytes) {
    var module = { exports: {} };
    function require(name) {
      if (name === 'fs')
        return { readFileSync: function () { return wasmBytes; } };
      throw new Error('The Automerge package asked for the module "' + name + '", which this host does not have.');
    }
    var compile = typeof QwEngine === 'object' && QwEngine !== null ? QwEngine.compileModule : undefined;
    var Module = WebAssembly.Module;
    if (typeof compile === 'function') {
      WebAssembly.Module = function (bytes) {
        return bytes === wasmBytes ? compile(bytes, Module) : new Module(bytes);
      };
    }
    try {
      factory.call(module.exports, module, module.exports, require, '/automerge', '/automerge/automerge_wasm.cjs');
    } finally {
      WebAssembly.Module = Module;
    }
    var exported = module.exports;
    if (typeof exported.create !== 'function' || typeof exported.load !== 'function')
      throw new Error('The Automerge package does not offer create and load.');
    api = exported;
    return true;
  }

  function options(actor) {
    return actor === null ? {} : { actor: actor };
  }

  function create(actor) {
    return api.create(options(actor));
  }

  function load(bytes, actor) {
    return api.load(bytes, options(actor));
  }

  function hex(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i++)
      text += (bytes[i] < 16 ? '0' : '') + bytes[i].toString(16);
    return text;
  }

  function fromHex(text) {
    var bytes = new Uint8Array(text.length / 2);
    for (var i = 0; i < bytes.length; i++)
      bytes[i] = parseInt(text.substr(i * 2, 2), 16);
    return bytes;
  }

  function number(value) {
    return typeof value === 'bigint' ? value.toString() : value;
  }

  function encode(full) {
    if (full === null || full === undefined)
      return null;
    var type = full[0];
    var payload = full[1];
    if (objectTypes[type])
      return [type, payload];
    switch (type) {
    case 'timestamp':
      return [type, payload.getTime()];
    case 'bytes':
      return [type, hex(payload)];
    case 'int':
    case 'uint':
    case 'counter':
      return [type, number(payload)];
    default:
      return [type, payload];
    }
  }

  function decode(type, payload) {
    switch (type) {
    case 'timestamp':
      return new Date(Number(payload));
    case 'bytes':
      return fromHex(payload);
    case 'int':
    case 'uint':
    case 'counter':
      return typeof payload === 'string' ? BigInt(payload) : payload;
    default:
      return payload;
    }
  }

  function atHeads(heads) {
    return heads === null ? undefined : heads;
  }

  function value(doc, obj, prop, heads) {
    return encode(doc.getWithType(obj, prop, atHeads(heads)));
  }

  // Every value the key holds at once, the one getWithType gives last: writers that set a key
  // concurrently each leave theirs beside the others until a later write replaces them all.
  function conflicts(doc, obj, prop, heads) {
    var all = doc.getAll(obj, prop, atHeads(heads));
    var result = new Array(all.length);
    for (var i = 0; i < all.length; i++)
      result[i] = encode([all[i][0], all[i][1]]);
    return result;
  }

  function values(doc, obj, heads) {
    var at = atHeads(heads);
    var length = doc.length(obj, at);
    var result = new Array(length);
    for (var i = 0; i < length; i++)
      result[i] = encode(doc.getWithType(obj, i, at));
    return result;
  }

  // Each item of a list, and for a map item the values of the given keys: [item, [values]].
  function itemFields(doc, obj, keys, heads) {
    var at = atHeads(heads);
    var length = doc.length(obj, at);
    var result = new Array(length);
    for (var i = 0; i < length; i++) {
      var full = doc.getWithType(obj, i, at);
      var fields = null;
      if (full && full[0] === 'map') {
        fields = new Array(keys.length);
        for (var k = 0; k < keys.length; k++)
          fields[k] = encode(doc.getWithType(full[1], keys[k], at));
      }
      result[i] = [encode(full), fields];
    }
    return result;
  }

  // Answers keyed by a map's keys have no prototype: a key "__proto__" is then a key like any other,
  // where a plain object would take it as its prototype and lose it.
  function entries(doc, obj, heads) {
    var at = atHeads(heads);
    var result = Object.create(null);
    var keys = doc.keys(obj, at);
    for (var i = 0; i < keys.length; i++)
      result[keys[i]] = encode(doc.getWithType(obj, keys[i], at));
    return result;
  }

  // Maps, lists and text as JSON; counters as their number. Timestamps and bytes have no JSON form.
  function toJson(doc, obj, heads) {
    var at = atHeads(heads);
    function plain(full, where) {
      var type = full[0];
      var payload = full[1];
      switch (type) {
      case 'map':
      case 'table':
        var object = Object.create(null);
        var keys = doc.keys(payload, at);
        for (var i = 0; i < keys.length; i++)
          object[keys[i]] = plain(doc.getWithType(payload, keys[i], at), where + '/' + keys[i]);
        return object;
      case 'list':
        var length = doc.length(payload, at);
        var array = new Array(length);
        for (var j = 0; j < length; j++)
          array[j] = plain(doc.getWithType(payload, j, at), where + '/' + j);
        return array;
      case 'text':
        return doc.text(payload, at);
      case 'timestamp':
      case 'bytes':
        throw { noJson: 'The ' + type + ' value at ' + (where || '/') + ' has no JSON form.' };
      case 'int':
      case 'uint':
      case 'counter':
        return Number(payload);
      default:
        return payload;
      }
    }
    try {
      return { json: plain([obj === '_root' ? 'map' : doc.objInfo(obj, at).type, obj], '') };
    } catch (e) {
      if (e !== null && typeof e === 'object' && typeof e.noJson === 'string')
        return { noJson: e.noJson };
      throw e;
    }
  }

  // An object and everything under it: scalars as `encode` gives them, ["text", content],
  // ["map", id, [key, node, ...]] (keys in no set order) and ["list", id, [node, ...]].
  //
  // The package's materialize builds the whole tree inside the module in one pass, several times
  // quicker than a call a value; the scalar types it would lose are kept by registering a maker for each
  // while it runs (and only then: registered makers would also shape patches). A text comes out as
  // its content alone, without its id. Materialize also moves the diff cursor, so with `keepCursor`
  // (patches started and not yet taken) the tree is walked value by value instead.
  var typedScalars = ['str', 'int', 'uint', 'f64', 'counter', 'timestamp', 'bytes'];
  var objectIdSymbol = Symbol.for('_am_objectId');
  var hasOwn = Object.prototype.hasOwnProperty;

  function Typed(type, payload) {
    this.type = type;
    this.payload = payload;
  }

  function maker(type) {
    return function (payload) { return new Typed(type, payload); };
  }

  function noMaker() {
    return undefined;
  }

  function shaped(made, type, id) {
    if (type === 'text')
      return ['text', made];
    var held = [];
    if (type === 'list') {
      for (var i = 0; i < made.length; i++)
        held.push(shapedValue(made[i]));
      return ['list', id, held];
    }
    var keys = Object.keys(made);
    for (var k = 0; k < keys.length; k++)
      held.push(keys[k], shapedValue(made[keys[k]]));
    return ['map', id, held];
  }

  // An object is told by its own id.
  function shapedValue(made) {
    switch (typeof made) {
    case 'string':
      return ['text', made];
    case 'boolean':
      return ['boolean', made];
    case 'object':
      if (made === null)
        return ['null', null];
      if (hasOwn.call(made, objectIdSymbol))
        return shaped(made, Array.isArray(made) ? 'list' : 'map', made[objectIdSymbol]);
      if (Object.getPrototypeOf(made) === Typed.prototype)
        return encode([made.type, made.payload]);
      break;
    }
    throw new Error('The package materialized a value of no known type.');
  }

  function walked(doc, type, obj, at) {
    if (type === 'text')
      return ['text', doc.text(obj, at)];
    var held = [];
    if (type === 'list') {
      var length = doc.length(obj, at);
      for (var i = 0; i < length; i++)
        held.push(walkedValue(doc, doc.getWithType(obj, i, at), at));
    } else {
      var keys = doc.keys(obj, at);
      for (var k = 0; k < keys.length; k++)
        held.push(keys[k], walkedValue(doc, doc.getWithType(obj, keys[k], at), at));
    }
    return [type === 'table' ? 'map' : type, obj, held];
  }

  function walkedValue(doc, full, at) {
    return objectTypes[full[0]] ? walked(doc, full[0], full[1], at) : encode(full);
  }

  function tree(doc, obj, heads, keepCursor) {
    var at = atHeads(heads);
    var type = obj === '_root' ? 'map' : doc.objInfo(obj, at).type;
    if (keepCursor)
      return walked(doc, type, obj, at);
    var t;
    for (t = 0; t < typedScalars.length; t++)
      doc.registerDatatype(typedScalars[t], maker(typedScalars[t]), noMaker);
    // The package sets each key of a map on a new object as a property: a key "__proto__" would set
    // the object's prototype instead and be lost. While it runs, that key makes an own property.
    var protoKey = Object.getOwnPropertyDescriptor(Object.prototype, '__proto__');
    Object.defineProperty(Object.prototype, '__proto__', {
      configurable: true,
      get: protoKey.get,
      set: function (value) {
        Object.defineProperty(this, '__proto__', { value: value, writable: true, enumerable: true, configurable: true });
      },
    });
    var made;
    try {
      made = doc.materialize(obj, at);
    } finally {
      Object.defineProperty(Object.prototype, '__proto__', protoKey);
      for (t = 0; t < typedScalars.length; t++)
        doc.registerDatatype(typedScalars[t], undefined, undefined);
    }
    return shaped(made, type === 'table' ? 'map' : type, obj);
  }

  // The values along each path of keys and indices from obj, in one call: [steps, extra] per path,
  // each step's value as `value` gives it, until a step holds no object. Extra: a list's length or,
  // when asked, a text's content at the path's end; null otherwise. Given a list of objects, path p
  // starts from object p.
  function readAhead(doc, obj, paths, withTexts) {
    var answers = new Array(paths.length);
    var each = Array.isArray(obj);
    for (var p = 0; p < paths.length; p++) {
      var path = paths[p];
      var steps = [];
      var at = each ? obj[p] : obj;
      var full = null;
      for (var i = 0; i < path.length && at !== null; i++) {
        full = doc.getWithType(at, path[i]);
        steps.push(encode(full));
        at = full && objectTypes[full[0]] ? full[1] : null;
      }
      var extra = null;
      if (full && steps.length === path.length) {
        if (full[0] === 'list')
          extra = doc.length(full[1]);
        else if (full[0] === 'text' && withTexts)
          extra = doc.text(full[1]);
      }
      answers[p] = [steps, extra];
    }
    return answers;
  }

  function put(doc, obj, prop, type, payload) {
    doc.put(obj, prop, decode(type, payload), type);
  }

  function insert(doc, obj, index, type, payload) {
    doc.insert(obj, index, decode(type, payload), type);
  }

  // Writes in order, each as its single call makes it: [what, object, ...] with the object an id or
  // the index of an object made by an earlier write. Gives the ids of the objects made.
  function edits(doc, list) {
    var made = [];
    for (var n = 0; n < list.length; n++) {
      var edit = list[n];
      var obj = typeof edit[1] === 'number' ? made[edit[1]] : edit[1];
      switch (edit[0]) {
      case 'put':
        doc.put(obj, edit[2], decode(edit[3], edit[4]), edit[3]);
        break;
      case 'insert':
        doc.insert(obj, edit[2], decode(edit[3], edit[4]), edit[3]);
        break;
      case 'putObject':
        made.push(doc.putObject(obj, edit[2], edit[3]));
        break;
      case 'insertObject':
        made.push(doc.insertObject(obj, edit[2], edit[3]));
        break;
      case 'splice':
        doc.splice(obj, edit[2], edit[3], edit[4]);
        break;
      default:
        throw new Error('No such edit: ' + edit[0]);
      }
    }
    return made;
  }

  function cursor(doc, obj, position, heads, move) {
    return doc.getCursor(obj, position, atHeads(heads), move);
  }

  // The cursors of positions from, from + 1, ... below to, in one call.
  function cursors(doc, obj, from, to, heads, move) {
    var found = [];
    var at = atHeads(heads);
    for (var p = from; p < to; ++p)
      found.push(doc.getCursor(obj, p, at, move));
    return found;
  }

  function history(doc) {
    return doc.getChangesMeta([]).map(function (change) { return change.hash; });
  }

  // The package's patches name the objects they touch by a path of keys and indices, read in the
  // document after the change. Each step is resolved here to the object it leads through, so a
  // patch also carries object ids; a step that no longer leads to an object gives an empty id.
  //
  // Each patch leaves as an array, which crosses into C++ faster than an object:
  //   [action, object, prop, path, payload]
  // with path the flat list object0, prop0, object1, prop1, ... from the root, and payload by action:
  // put [value, conflict], insert [values], splice text, del length, inc value, mark/unmark marks.
  // A diff between two heads reads its paths in the document at the later heads (`at`).
  function resolvePatches(doc, patches, at) {
    // Everything is read in the document after the change, so what a key or index holds is one
    // answer for the whole batch, whichever patch asks first.
    var children = new Map();
    function childKey(parent, prop) {
      return parent + '\u0000' + (typeof prop) + prop;
    }
    function child(parent, prop) {
      if (parent === '')
        return '';
      var key = childKey(parent, prop);
      var known = children.get(key);
      if (known !== undefined)
        return known;
      var full = doc.getWithType(parent, prop, at);
      var id = full && objectTypes[full[0]] ? full[1] : '';
      children.set(key, id);
      return id;
    }
    // A patch's value says its type when it is a non-empty string, a boolean, null, a date or bytes;
    // numbers (int, f64 or counter), big integers (int or uint), "" (a text or an empty string) and
    // objects are looked up.
    function valueAt(obj, prop, shown) {
      switch (typeof shown) {
      case 'string':
        if (shown !== '')
          return ['str', shown];
        break;
      case 'boolean':
        return ['boolean', shown];
      case 'object':
        if (shown === null)
          return ['null', null];
        if (shown instanceof Date)
          return ['timestamp', shown.getTime()];
        if (shown instanceof Uint8Array)
          return ['bytes', hex(shown)];
        break;
      }
      if (obj === '')
        return null;
      var full = doc.getWithType(obj, prop, at);
      if (full && objectTypes[full[0]])
        children.set(childKey(obj, prop), full[1]);
      return encode(full);
    }
    var result = new Array(patches.length);
    for (var n = 0; n < patches.length; n++) {
      var patch = patches[n];
      var path = patch.path;
      var marks = patch.action === 'mark' || patch.action === 'unmark';
      var depth = marks ? path.length : path.length - 1;
      var steps = new Array(depth * 2);
      var obj = '_root';
      for (var i = 0; i < depth; i++) {
        steps[2 * i] = obj;
        steps[2 * i + 1] = path[i];
        obj = child(obj, path[i]);
      }
      var prop = marks ? null : path[path.length - 1];
      var payload = null;
      switch (patch.action) {
      case 'put':
        payload = [valueAt(obj, prop, patch.value), patch.conflict === true];
        break;
      case 'insert':
        payload = new Array(patch.values.length);
        for (var k = 0; k < payload.length; k++)
          payload[k] = valueAt(obj, prop + k, patch.values[k]);
        break;
      case 'splice':
        payload = patch.value;
        break;
      case 'del':
        payload = patch.length === undefined ? 1 : patch.length;
        break;
      case 'inc':
        payload = ['int', number(patch.value)];
        break;
      case 'mark':
        payload = patch.marks.map(function (mark) {
          return [mark.name, encode([scalarType(mark.value), mark.value]), mark.start, mark.end];
        });
        break;
      case 'unmark':
        payload = [[patch.name, null, patch.start, patch.end]];
        break;
      }
      result[n] = [patch.action, obj, prop, steps, payload];
    }
    return result;
  }

  function scalarType(value) {
    if (value === null)
      return 'null';
    if (typeof value === 'boolean')
      return 'boolean';
    if (typeof value === 'string')
      return 'str';
    if (typeof value === 'bigint')
      return 'int';
    if (typeof value === 'number')
      return Number.isInteger(value) ? 'int' : 'f64';
    if (value instanceof Date)
      return 'timestamp';
    if (value instanceof Uint8Array)
      return 'bytes';
    return 'null';
  }

  // The diff cursor makes the patches cost what the new changes touch; a diff between two heads
  // rebuilds the whole document at the old heads.
  function applyWithPatches(doc, bytes) {
    doc.updateDiffCursor();
    doc.loadIncremental(bytes);
    return resolvePatches(doc, doc.diffIncremental());
  }

  // Patches of the changes made since the cursor was last moved, through this same document's own
  // edits as well as changes taken in.
  function patchesSinceCursor(doc) {
    return resolvePatches(doc, doc.diffIncremental());
  }

  // The patches from the document at `before` to the document at `after`, which may be any two
  // states of its history; the package rebuilds the document at `before` for it.
  function diff(doc, before, after) {
    return resolvePatches(doc, doc.diff(before, after), after);
  }

  function mergeWithPatches(doc, other) {
    doc.updateDiffCursor();
    doc.merge(other);
    return resolvePatches(doc, doc.diffIncremental());
  }

  return {
    install: install,
    create: create,
    load: load,
    value: value,
    conflicts: conflicts,
    values: values,
    itemFields: itemFields,
    entries: entries,
    toJson: toJson,
    tree: tree,
    readAhead: readAhead,
    put: put,
    insert: insert,
    edits: edits,
    cursor: cursor,
    cursors: cursors,
    history: history,
    applyWithPatches: applyWithPatches,
    mergeWithPatches: mergeWithPatches,
    diff: diff,
    patchesSinceCursor: patchesSinceCursor,
  };
})();
