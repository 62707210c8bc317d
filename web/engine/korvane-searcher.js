// One of the engine worker's searchers (see korvane-port.js), in a Web Worker of its own.
'use strict';
importScripts('korvane-engine.js', 'korvane-port.js');

runSearcher(KorvaneEngine, {
  post(message) { postMessage(message); },
  onMessage(handler) { onmessage = (event) => handler(event.data); },
});
