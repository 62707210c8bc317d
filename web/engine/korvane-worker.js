// Korvane as a UCI engine in a Web Worker: post it lines of UCI, receive its lines as messages. It
// searches in workers of its own (korvane-searcher.js), as many as its Threads option says, and needs
// neither SharedArrayBuffer nor any special header.
'use strict';
importScripts('korvane-engine.js', 'korvane-port.js');

const engine = startKorvane(KorvaneEngine, {
  send(line) { postMessage(line); },
  log(text) { console.warn(text); },
  wasmModule: WebAssembly.compileStreaming(fetch('korvane-engine.wasm')),
  spawnSearcher() {
    const worker = new Worker('korvane-searcher.js');
    return {
      post(message) { worker.postMessage(message); },
      onMessage(handler) { worker.onmessage = (event) => handler(event.data); },
      terminate() { worker.terminate(); },
    };
  },
  onExit() { close(); },
  onAbort(what) { postMessage('info string engine error: ' + what); },
});

onmessage = (event) => engine.post(event.data);
