// Runs Korvane's UCI engine from one WebAssembly module (korvane-engine.js, a factory from Emscripten,
// and its compiled korvane-engine.wasm) in two kinds of worker:
// - startKorvane: the coordinating session, on the calling thread. post() hands it lines of UCI,
//   options.send receives every line it prints, options.onExit the exit status after quit (1 after an
//   error). It searches with searchers it starts through options.spawnSearcher(), one per thread of the
//   engine's Threads option: it hands them root moves, and ends a searcher whose work is no longer
//   wanted (a stop), starting a fresh one when it next needs it. It never pauses: lines, the searchers'
//   messages and a 10 ms clock tick are handled as they come.
// - runSearcher: one searcher, in a worker of its own.
// Shared by the Web Workers (korvane-worker.js, korvane-searcher.js) and the Node command line
// (node/korvane-uci.js, node/korvane-searcher.js).
'use strict';

// Both sides instantiate the module compiled once, so that a searcher starts in milliseconds.
function moduleOptions(wasmModule, extra) {
  return Object.assign({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(wasmModule, imports).then((instance) => receive(instance));
      return {};
    },
  }, extra);
}

function copyIn(engine, bytes) {
  const pointer = engine._malloc(Math.max(bytes.length, 1));
  engine.HEAPU8.set(bytes, pointer);
  return pointer;
}

// options.wasmModule: the compiled module, or a promise of it.
function startKorvane(factory, options) {
  const pending = [];
  const searchers = [];
  let engine = null;
  let ended = false;
  let timer = null;

  const searcherFor = (slot) => {
    if (!searchers[slot]) {
      const searcher = options.spawnSearcher();
      searcher.post({ type: 'init', module: wasmModule });
      // A message from a searcher already ended is dropped.
      searcher.onMessage((message) => {
        if (searchers[slot] === searcher && engine) deliver(slot, message);
      });
      searchers[slot] = searcher;
    }
    return searchers[slot];
  };

  const deliver = (slot, message) => {
    if (message.type === 'progress') {
      engine._korvaneJobProgress(slot, message.seq, message.nodes);
    } else if (message.type === 'done') {
      const line = copyIn(engine, message.line);
      engine._korvaneJobDone(slot, message.seq, message.value, message.nodes, message.selectiveDepth, line,
        message.line.length / 4, message.stopped ? 1 : 0);
      engine._free(line);
    } else if (message.type === 'count') {
      engine._korvanePerftCount(slot, message.seq, message.moveIndex, message.count);
    } else if (message.type === 'perftDone') {
      engine._korvanePerftDone(slot, message.seq);
    } else if (message.type === 'error') {
      options.send('info string engine error: ' + message.what);
    }
  };

  // A searcher whose work is no longer wanted is ended; a fresh one starts at once, so that the next
  // search finds it ready.
  const endSearcher = (slot, replace) => {
    if (searchers[slot]) searchers[slot].terminate();
    searchers[slot] = null;
    if (replace) searcherFor(slot);
  };

  const postLine = (line) => {
    const size = engine.lengthBytesUTF8(line) + 1;
    const pointer = engine._malloc(size);
    engine.stringToUTF8(line, pointer, size);
    engine._korvaneLine(pointer);
    engine._free(pointer);
  };

  let wasmModule = null;
  const module = () => moduleOptions(wasmModule, {
    print: options.send,
    printErr: options.log || function () {},
    onAbort: options.onAbort,
    korvaneStartJob(slot, job) { searcherFor(slot).post(Object.assign({ type: 'job' }, job)); },
    korvaneStartPerft(slot, job) { searcherFor(slot).post(Object.assign({ type: 'perft' }, job)); },
    korvaneEndSearcher(slot) { endSearcher(slot, true); },
    korvaneExit(status) {
      clearInterval(timer);
      searchers.forEach((searcher, slot) => endSearcher(slot, false));
      (options.onExit || function () {})(status);
    },
  });

  Promise.resolve(options.wasmModule).then((compiled) => {
    wasmModule = compiled;
    return factory(module());
  }).then((instance) => {
    engine = instance;
    engine._korvaneStart();
    timer = setInterval(() => engine._korvaneTick(), 10);
    while (pending.length) postLine(pending.shift());
    if (ended) engine._korvaneEndInput();
  });

  return {
    // One line of UCI (a line end inside starts another line).
    post(text) {
      for (const line of String(text).split('\n')) {
        if (engine) postLine(line);
        else pending.push(line);
      }
    },
    // The end of the input: korvane-uci's rules for the end of standard input apply.
    end() {
      ended = true;
      if (engine) engine._korvaneEndInput();
    },
  };
}

// A searcher: port.post sends the coordinator a message, port.onMessage receives its messages. The first
// is the compiled module; then jobs, each with its sequence number, which every answer carries.
function runSearcher(factory, port) {
  const queue = [];
  let engine = null;
  let seq = 0;
  let rootMoves = null;
  let lineOut = 0;

  const handle = (message) => {
    seq = message.seq;
    if (message.type === 'job') {
      if (message.record) {
        rootMoves = message.moves;
        const record = copyIn(engine, message.record);
        const moves = copyIn(engine, rootMoves);
        engine._korvaneSearcherSetUp(record, moves, rootMoves.length / 4);
        engine._free(record);
        engine._free(moves);
      }
      const move = copyIn(engine, rootMoves.subarray(4 * message.move, 4 * message.move + 4));
      const value = engine._korvaneSearcherRun(move, message.index, message.depth, message.elapsedMs, message.limitMs,
        message.nodeBudget);
      engine._free(move);
      const count = engine._korvaneSearcherLine(lineOut);
      port.post({
        type: 'done', seq, value, nodes: engine._korvaneSearcherNodes(),
        selectiveDepth: engine._korvaneSearcherSelectiveDepth(),
        line: engine.HEAPU8.slice(lineOut, lineOut + 4 * count), stopped: engine._korvaneSearcherStopped() !== 0,
      });
    } else if (message.type === 'perft') {
      const size = engine.lengthBytesUTF8(message.fen) + 1;
      const fen = engine._malloc(size);
      engine.stringToUTF8(message.fen, fen, size);
      engine._korvaneSearcherPerft(fen, message.depth);
      engine._free(fen);
      port.post({ type: 'perftDone', seq });
    }
  };

  port.onMessage((message) => {
    if (message.type === 'init') {
      factory(moduleOptions(message.module, {
        korvaneProgress(nodes) { port.post({ type: 'progress', seq, nodes }); },
        korvanePerftCount(moveIndex, count) { port.post({ type: 'count', seq, moveIndex, count }); },
        onAbort(what) { port.post({ type: 'error', what: String(what) }); },
      })).then((instance) => {
        engine = instance;
        lineOut = engine._malloc(256);
        while (queue.length) handle(queue.shift());
      });
    } else if (engine) {
      handle(message);
    } else {
      queue.push(message);
    }
  });
}

if (typeof module === 'object' && module.exports) module.exports = { startKorvane, runSearcher };
