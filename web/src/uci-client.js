// The page's side of an engine worker: lines of UCI out, parsed info lines and bestmoves in.
// One search runs at a time. Each search's position is sent with an isready, and its go only once the
// readyok shows that the engine took the position: an engine refuses a position it holds illegal with
// an info string and keeps the one before, so a go would search that one, or get no answer at all.
// Every go is answered by exactly one bestmove, so each is matched with the search that asked for it.
// A new search cancels the running one and waits for its bestmove before its own options, position and
// go are sent, so that a setoption never reaches a busy engine; a request still waiting when a newer
// one comes is dropped.
export class EngineRefusal extends Error {}

// What an engine says when it refuses a position (korvane-uci: "...; position not changed").
const REFUSAL = /position|fen|illegal|not legal/i;

export class UciClient {
  constructor(workerUrl) {
    this.worker = new Worker(workerUrl);
    this.running = null; // {resolve, reject, onInfo, go, cancelled, refusal, searching: its go has been sent}
    this.waiting = null; // {request, resolve, reject}: sent once the running search has answered
    this.readyCalls = []; // what each readyok answers, in the order of the isready lines sent
    this.sentOptions = new Map();
    this.failed = false;
    this.onReady = () => {};
    this.onError = () => {};
    this.onSend = () => {};
    this.worker.onerror = (event) => this.fail(event.message || 'the worker failed');
    this.worker.onmessage = (event) => this.receive(String(event.data));
    this.send('uci');
    this.ping(() => this.onReady());
  }

  send(line) {
    this.onSend(line);
    this.worker.postMessage(line);
  }

  ping(then) {
    this.readyCalls.push(then);
    this.send('isready');
  }

  // Starts a search: { position: 'position ...', go: 'depth 5', options: {MultiPV: 3}, onInfo(info) }.
  // Resolves with the bestmove's move, or null when the search was cancelled or never started; rejects
  // with an EngineRefusal when the engine refused the position.
  search(request) {
    return new Promise((resolve, reject) => {
      if (this.failed) {
        resolve(null);
        return;
      }
      if (!this.running) {
        this.start(request, resolve, reject);
        return;
      }
      if (this.waiting) this.waiting.resolve(null);
      this.waiting = { request, resolve, reject };
      this.cancelRunning();
    });
  }

  get busy() {
    return Boolean(this.running && !this.running.cancelled) || Boolean(this.waiting);
  }

  // Asks the running search to stop; it still resolves with its bestmove.
  stop() {
    if (!this.running) return;
    this.running.stopAsked = true;
    if (this.running.searching) this.send('stop');
  }

  // Stops the running search and drops its answer and any waiting request.
  cancel() {
    if (this.waiting) this.waiting.resolve(null);
    this.waiting = null;
    this.cancelRunning();
  }

  newGame() {
    this.cancel();
    this.send('ucinewgame');
  }

  // Ends the worker; its searches end unanswered.
  terminate() {
    this.worker.terminate();
    this.fail('');
  }

  cancelRunning() {
    if (!this.running || this.running.cancelled) return;
    this.running.cancelled = true;
    if (this.running.searching) this.send('stop');
  }

  start({ position, go, options = {}, onInfo = () => {} }, resolve, reject) {
    for (const [name, value] of Object.entries(options)) {
      if (this.sentOptions.get(name) === String(value)) continue;
      this.sentOptions.set(name, String(value));
      this.send(`setoption name ${name} value ${value}`);
    }
    const search = { resolve, reject, onInfo, go, cancelled: false, stopAsked: false, refusal: null, searching: false };
    this.running = search;
    this.send(position);
    this.ping(() => this.positionTaken(search));
  }

  positionTaken(search) {
    if (this.running !== search) return;
    if (search.cancelled || search.refusal) {
      this.running = null;
      if (search.cancelled) search.resolve(null);
      else search.reject(new EngineRefusal(search.refusal));
      this.startWaiting();
      return;
    }
    search.searching = true;
    this.send(`go ${search.go}`);
    if (search.stopAsked) this.send('stop');
  }

  startWaiting() {
    const next = this.waiting;
    this.waiting = null;
    if (next) this.start(next.request, next.resolve, next.reject);
  }

  // The engine is gone: no bestmove will come, so every search ends unanswered.
  fail(message) {
    if (this.failed) return;
    this.failed = true;
    for (const search of [this.running, this.waiting]) if (search) search.resolve(null);
    this.running = this.waiting = null;
    this.readyCalls = [];
    if (message) this.onError(message);
  }

  receive(line) {
    const tokens = line.trim().split(/\s+/);
    if (tokens[0] === 'readyok') this.readyCalls.shift()?.();
    else if (line.startsWith('info string engine error')) this.fail(line.slice(12));
    else if (tokens[0] === 'info' && tokens[1] === 'string') {
      // Between a position and its readyok the engine speaks only of the options and the position.
      const search = this.running;
      if (search && !search.searching && REFUSAL.test(line)) search.refusal ??= tokens.slice(2).join(' ');
    } else if (tokens[0] === 'bestmove') {
      const search = this.running;
      if (!search?.searching) return;
      this.running = null;
      search.resolve(search.cancelled ? null : tokens[1]);
      this.startWaiting();
    } else if (tokens[0] === 'info') {
      if (this.running?.searching && !this.running.cancelled) this.running.onInfo(parseInfo(tokens));
    }
  }
}

const NUMBERS = new Set(['depth', 'seldepth', 'multipv', 'nodes', 'nps', 'time', 'currmovenumber', 'hashfull', 'tbhits']);

// One info line's fields: numbers as numbers, score as {kind: 'cp'|'mate', value}, pv as a list of moves.
export function parseInfo(tokens) {
  const info = {};
  for (let i = 1; i < tokens.length; ++i) {
    const key = tokens[i];
    if (NUMBERS.has(key)) info[key] = Number(tokens[++i]);
    else if (key === 'currmove') info.currmove = tokens[++i];
    else if (key === 'score') {
      info.score = { kind: tokens[i + 1], value: Number(tokens[i + 2]) };
      i += 2;
      // A bound is not the move's value; the lines keep only exact scores.
      if (tokens[i + 1] === 'lowerbound' || tokens[i + 1] === 'upperbound') info.bound = tokens[++i];
    } else if (key === 'pv') {
      info.pv = tokens.slice(i + 1);
      break;
    }
  }
  return info;
}
