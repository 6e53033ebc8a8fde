// Plans a reading of a script: who speaks, which voice reads whom, and the script cut into chunks of
// inputs (element, speaker, voice, text). Called by the application with the parsed elements, the
// voices that may be cast, the saved settings {cast?, options} and the start element id or null.
var QuirewellListenPlanner = (function () {
  "use strict";

  var NARRATOR = "NARRATOR";
  // A chunk is one scene, or a part of one when the scene is long.
  var CHUNK_CHARACTERS = 1200;
  // The first chunk heard is short, so the first audio comes quickly.
  var FIRST_CHUNK_CHARACTERS = 240;

  // Parentheticals that change how the next line is read, as the renderer's delivery tags.
  var DELIVERY = [
    [/^long (pause|beat)$/, "[long pause]"],
    [/^(pause|beat|a beat)$/, "[pause]"],
    [/^whisper(s|ing|ed)?$/, "[whispers]"],
    [/^laugh(s|ing)?$/, "[laughs]"],
    [/^sigh(s|ing)?$/, "[sighs]"],
    [/^(crying|in tears|sobbing)$/, "[crying]"],
    [/^(shout(s|ing)?|yell(s|ing)?|screaming)$/, "[shouting]"],
    [/^sarcastic(ally)?$/, "[sarcastic]"],
    [/^excited(ly)?$/, "[excited]"],
    [/^angr(y|ily)$/, "[angry]"],
    [/^nervous(ly)?$/, "[nervous]"],
    [/^curious(ly)?$/, "[curious]"],
    [/^tired(ly)?$/, "[tired]"]
  ];
  var deliveryTagNames = DELIVERY.map(function (entry) { return entry[1]; });

  // "MARY (V.O.)", "MARY (CONT'D)", "MARY ^" all speak as MARY.
  function speakerName(cue) {
    var name = String(cue || "").replace(/\^\s*$/, "");
    name = name.replace(/\s*\([^)]*\)\s*/g, " ");
    name = name.replace(/\s+/g, " ").trim().toUpperCase();
    return name;
  }

  function deliveryTag(parenthetical) {
    var words = String(parenthetical || "").replace(/^\s*\(|\)\s*$/g, "").trim().toLowerCase();
    for (var i = 0; i < DELIVERY.length; i++) {
      if (DELIVERY[i][0].test(words))
        return DELIVERY[i][1];
    }
    return null;
  }

  function spoken(text) {
    return String(text || "").replace(/\s+/g, " ").trim();
  }

  // The lines to read, in script order: {elementId, speaker, text, scene, position}.
  function lines(elements, options) {
    var result = [];
    var speaker = null;
    var tag = null;
    var scene = null;
    for (var i = 0; i < elements.length; i++) {
      var element = elements[i];
      if (element.omitted === true)
        continue;
      var type = element.type;
      var text = spoken(element.text);
      if (type === "character") {
        speaker = speakerName(element.text) || null;
        tag = null;
        continue;
      }
      if (type === "parenthetical") {
        if (speaker !== null)
          tag = deliveryTag(element.text) || tag;
        continue;
      }
      if (type === "dialogue") {
        if (text && speaker !== null) {
          result.push({elementId: element.id, speaker: speaker, text: (tag ? tag + " " : "") + text,
                       scene: scene, position: i});
          tag = null;
          continue;
        }
        if (!text)
          continue;
        // Dialogue without a cue is read by the narrator.
      } else {
        speaker = null;
        tag = null;
      }
      if (type === "scene") {
        scene = element.id;
        if (!options.readSceneHeadings || !text)
          continue;
      } else if (type === "transition" || !text) {
        continue;
      }
      result.push({elementId: element.id, speaker: NARRATOR, text: text, scene: scene, position: i});
    }
    return result;
  }

  function speakersOf(readLines) {
    var byName = {};
    var order = [];
    readLines.forEach(function (line) {
      if (line.speaker === NARRATOR)
        return;
      if (!byName[line.speaker]) {
        byName[line.speaker] = {name: line.speaker, lines: 0, characters: 0};
        order.push(byName[line.speaker]);
      }
      byName[line.speaker].lines += 1;
      byName[line.speaker].characters += line.text.length;
    });
    return order;
  }

  // Saved voices stay when they are still offered; new speakers get voices nobody reads yet, then
  // the least used ones, keeping the narrator's voice for the narrator while others are left.
  function castFor(speakers, voices, saved) {
    var offered = {};
    voices.forEach(function (voice) { offered[voice.voiceId] = true; });
    var savedCast = saved && saved.cast ? saved.cast : null;
    var narrator = savedCast && offered[savedCast.narrator] ? savedCast.narrator : voices[0].voiceId;
    var uses = {};
    voices.forEach(function (voice) { uses[voice.voiceId] = 0; });
    uses[narrator] = 1;
    var characters = {};
    var uncast = [];
    speakers.forEach(function (speaker) {
      var kept = savedCast && savedCast.characters ? savedCast.characters[speaker.name] : undefined;
      if (kept !== undefined && offered[kept]) {
        characters[speaker.name] = kept;
        uses[kept] += 1;
      }
    });
    speakers.forEach(function (speaker) {
      if (characters[speaker.name] !== undefined)
        return;
      var best = null;
      voices.forEach(function (voice) {
        var id = voice.voiceId;
        var score = uses[id] + (id === narrator && voices.length > 1 ? 0.5 : 0);
        if (best === null || score < best.score)
          best = {id: id, score: score};
      });
      if (best === null) {
        uncast.push(speaker.name);
        return;
      }
      characters[speaker.name] = best.id;
      uses[best.id] += 1;
    });
    return {cast: {narrator: narrator, characters: characters}, uncast: uncast};
  }

  function chunksOf(readLines, cast, startId, elements) {
    var startPosition = null;
    if (startId !== null && startId !== undefined) {
      for (var e = 0; e < elements.length; e++) {
        if (elements[e].id === startId) {
          startPosition = e;
          break;
        }
      }
    }
    var chunks = [];
    var current = null;
    var limit = FIRST_CHUNK_CHARACTERS;
    var startCut = false;
    readLines.forEach(function (line) {
      var startsHere = startPosition !== null && !startCut && line.position >= startPosition;
      var newScene = current !== null && current.scene !== line.scene;
      var full = current !== null && current.characters + line.text.length > limit && current.inputs.length > 0;
      if (current === null || newScene || full || startsHere) {
        if (current !== null)
          chunks.push(current);
        if (current !== null && !startsHere)
          limit = CHUNK_CHARACTERS;
        if (startsHere) {
          startCut = true;
          limit = FIRST_CHUNK_CHARACTERS;
        }
        current = {scene: line.scene, inputs: [], characters: 0};
      }
      var voiceId = line.speaker === NARRATOR ? cast.narrator : cast.characters[line.speaker];
      current.inputs.push({elementId: line.elementId, speaker: line.speaker,
                           voiceId: voiceId === undefined ? cast.narrator : voiceId, text: line.text});
      current.characters += line.text.length;
    });
    if (current !== null)
      chunks.push(current);
    return chunks.map(function (chunk, index) {
      var result = {inputs: chunk.inputs, characters: chunk.characters};
      if (chunk.scene !== null)
        result.sceneElementId = chunk.scene;
      if (index > 0) {
        var before = chunks[index - 1].inputs;
        result.previousText = before[before.length - 1].text;
      }
      if (index + 1 < chunks.length)
        result.futureText = chunks[index + 1].inputs[0].text;
      return result;
    });
  }

  function prepareListen(elements, voices, saved, start) {
    if (!Array.isArray(elements))
      throw new TypeError("elements must be an array");
    if (!Array.isArray(voices) || voices.length === 0)
      throw new Error("there are no voices to cast");
    var options = saved && saved.options ? saved.options : {readSceneHeadings: false, freeFormDirection: false};
    var readLines = lines(elements, options);
    var speakers = speakersOf(readLines);
    var casting = castFor(speakers, voices, saved);
    var chunks = chunksOf(readLines, casting.cast, start, elements);
    var characters = 0;
    chunks.forEach(function (chunk) { characters += chunk.characters; });
    return {
      speakers: speakers,
      cast: casting.cast,
      options: {readSceneHeadings: !!options.readSceneHeadings, freeFormDirection: !!options.freeFormDirection},
      plan: {chunks: chunks, characters: characters, uncast: casting.uncast}
    };
  }

  return {prepareListen: prepareListen, deliveryTagNames: deliveryTagNames};
})();
