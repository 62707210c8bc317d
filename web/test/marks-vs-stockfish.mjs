// How far the review's marks agree with a stronger judge: reviews each game with the page's review
// (review.js, its default time per position) on the web engine under Node, then searches every
// position with Stockfish to a fixed depth with every move valued, judges each move by the same rule,
// and prints per game: the review's time, its marks, those Stockfish gives a mark too (and the same
// mark), and the moves that lose 300 centipawns or more by Stockfish's values (a mate counting beyond
// any centipawn value) that the review left unmarked.
// --cache keeps Stockfish's values between runs; --dump writes both engines' values of every move.
//   node marks-vs-stockfish.mjs [--workers N] [--budget quick|standard|deep] [--depth D]
//        [--stockfish PATH] [--engine-dir SITE/engine] [--cache FILE] [--dump FILE] GAME.pgn...
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Chess } from 'chess.js';
import { GameLine, positionCommand } from '../src/game-line.js';
import { readPgn } from '../src/pgn.js';
import { REVIEW_BUDGETS, markFor, reviewGame } from '../src/review.js';
import { scoreRank } from '../src/score.js';
import { parseInfo, UciClient } from '../src/uci-client.js';

const here = dirname(fileURLToPath(import.meta.url));
const options = { workers: 1, budget: 'standard', depth: 14, stockfish: '/usr/games/stockfish',
  'engine-dir': join(here, '..', '..', 'build-web', 'site', 'engine'), cache: '', dump: '' };
const dump = [];
const games = [];
const args = process.argv.slice(2);
for (let i = 0; i < args.length; ++i) {
  if (args[i].startsWith('--')) options[args[i].slice(2)] = args[++i];
  else games.push(args[i]);
}
if (!games.length) {
  console.error('usage: node marks-vs-stockfish.mjs [--workers N] [--budget quick|standard|deep] [--depth D] GAME.pgn...');
  process.exit(2);
}

// An engine process behind the Worker interface that UciClient speaks to: a line each way.
class ProcessWorker {
  constructor(command, commandArgs) {
    this.child = spawn(command, commandArgs, { stdio: ['pipe', 'pipe', 'inherit'] });
    createInterface({ input: this.child.stdout }).on('line', (line) => this.onmessage?.({ data: line }));
  }

  postMessage(line) {
    this.child.stdin.write(`${line}\n`);
  }

  terminate() {
    this.child.kill();
  }
}
globalThis.Worker = class extends ProcessWorker {
  constructor() {
    super(process.execPath, [join(here, '..', 'engine', 'node', 'korvane-uci.js'), options['engine-dir']]);
  }
};

// Stockfish's values of every move of a position at a fixed depth (mover's view), cached by position.
const cache = options.cache && existsSync(options.cache) ? JSON.parse(readFileSync(options.cache, 'utf8')) : {};
const judge = new ProcessWorker(options.stockfish, []);
const judgeLines = [];
let judgeWaiting = null;
judge.onmessage = ({ data }) => {
  judgeLines.push(data);
  if (judgeWaiting && data.startsWith(judgeWaiting.until)) {
    const { resolve } = judgeWaiting;
    judgeWaiting = null;
    resolve(judgeLines.splice(0));
  }
};
const ask = (lines, until) => new Promise((resolve) => {
  judgeWaiting = { until, resolve };
  for (const line of lines) judge.postMessage(line);
});
await ask(['uci', 'setoption name Threads value 1', 'setoption name Hash value 64', 'isready'], 'readyok');

async function stockfishValues(position, legal) {
  const key = `${options.depth}|${position}`;
  if (!cache[key]) {
    const lines = await ask([`setoption name MultiPV value ${legal}`, position, `go depth ${options.depth}`], 'bestmove');
    const values = {};
    for (const text of lines) {
      const info = parseInfo(text.split(/\s+/));
      if (info.depth === Number(options.depth) && info.pv && info.score && !info.bound) values[info.pv[0]] = info.score;
    }
    cache[key] = values;
  }
  return cache[key];
}

const engines = Array.from({ length: Number(options.workers) }, () => new UciClient('worker'));
const totals = { marks: 0, agreed: 0, same: 0, losses: 0, missed: 0 };
for (const file of games) {
  const game = readPgn(readFileSync(file, 'utf8'));
  const line = new GameLine(game.startFen);
  for (const san of game.moves) line.play(san);
  const verdicts = [];
  const started = Date.now();
  await reviewGame({
    startFen: line.startFen, moves: line.moves, engines, budget: REVIEW_BUDGETS[options.budget],
    shouldStop: () => false, onMove: (ply, verdict) => { verdicts[ply] = verdict; },
  });
  const seconds = (Date.now() - started) / 1000;
  const counts = { marks: 0, agreed: 0, same: 0, losses: 0, missed: 0 };
  const rows = [];
  for (let ply = 0; ply < line.length; ++ply) {
    const board = new Chess(line.fen(ply));
    const values = await stockfishValues(positionCommand(line.startFen, line.ucis(ply)), board.moves().length);
    const best = Object.values(values).reduce((top, score) => (scoreRank(score) > scoreRank(top) ? score : top));
    const played = values[line.moves[ply].uci];
    const theirs = markFor(best, played)?.mark || null;
    const ours = verdicts[ply]?.mark || null;
    // A mate is worth more than any centipawn value: 1000 pawns, less a pawn a move.
    const cp = (score) => (score.kind === 'mate' ? Math.sign(score.value) * (100000 - 100 * Math.abs(score.value)) : score.value);
    const loss = cp(best) - cp(played);
    dump.push({ game: file, ply, korvane: verdicts[ply] && { best: verdicts[ply].best.score, played: verdicts[ply].played, depth: verdicts[ply].depth },
      stockfish: { best, played } });
    if (ours) counts.marks += 1;
    if (ours && theirs) counts.agreed += 1;
    if (ours && ours === theirs) counts.same += 1;
    if (loss >= 300) counts.losses += 1;
    if (loss >= 300 && !ours) counts.missed += 1;
    if (ours || theirs || loss >= 300) {
      const number = `${line.moveNumber(ply)}${line.moves[ply].white ? '.' : '...'}`;
      rows.push(`  ${`${number} ${line.moves[ply].san}`.padEnd(14)} review ${(ours || '-').padEnd(2)} d${String(verdicts[ply]?.depth ?? '-').padEnd(3)}` +
        ` Stockfish ${(theirs || '-').padEnd(2)} loss ${loss >= 1000 ? '>=10 pawns' : `${loss} cp`}`);
    }
  }
  const depths = verdicts.map((v) => v.depth);
  console.log(`${file}: ${line.length} moves by both sides reviewed in ${seconds.toFixed(1)} s with ${engines.length} engine(s), ` +
    `depth ${Math.min(...depths)} to ${Math.max(...depths)} (median ${depths.sort((a, b) => a - b)[depths.length >> 1]})`);
  console.log(rows.join('\n'));
  console.log(`  marks ${counts.marks}, Stockfish agrees with ${counts.agreed} (the same mark: ${counts.same}); ` +
    `losses of 300 cp or more: ${counts.losses}, unmarked: ${counts.missed}`);
  for (const key of Object.keys(totals)) totals[key] += counts[key];
}
console.log(`all games: marks ${totals.marks}, Stockfish agrees with ${totals.agreed} (the same mark: ${totals.same}); ` +
  `losses of 300 cp or more: ${totals.losses}, unmarked: ${totals.missed}`);
if (options.cache) writeFileSync(options.cache, JSON.stringify(cache));
if (options.dump) writeFileSync(options.dump, JSON.stringify(dump));
for (const engine of engines) engine.terminate();
judge.terminate();
