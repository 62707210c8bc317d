// One of the engine's searchers under Node (see ../korvane-port.js), in a worker thread of its own.
'use strict';
const path = require('path');
const { parentPort, workerData } = require('worker_threads');
const { runSearcher } = require('../korvane-port.js');

runSearcher(require(path.join(workerData.engineDir, 'korvane-engine.js')), {
  post(message) { parentPort.postMessage(message); },
  onMessage(handler) { parentPort.on('message', handler); },
});
