// The page's modules under Node: PGN in and out, the engine's lines gathered into blocks, the review's
// verdicts with mates, the game line's cuts, the engine client's order of lines.   node --test modules.test.mjs
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { GameLine } from '../src/game-line.js';
import { readPgn, writePgn } from '../src/pgn.js';
import { judge } from '../src/review.js';
import { evalText, whiteAfterMove } from '../src/score.js';
import { SearchLines } from '../src/search-lines.js';
import { UciClient, parseInfo } from '../src/uci-client.js';

const BLACK_START = '8/P6k/8/8/8/8/7P/K7 b - - 0 12';

test('readPgn reads the main line of the first game', () => {
  const cases = [
    ['headers with escapes, comments, NAGs, marks and nested variations',
      '[Event "x"]\n[White "A \\"B\\" \\\\"]\n\n1. e4 {a comment} e5 (1... c5 (1... e6) 2. Nf3) 2. Nf3 $1 Nc6!? ; to the end\n3.Bb5 a6 1-0',
      { White: 'A "B" \\', moves: 'e4 e5 Nf3 Nc6 Bb5 a6', more: false }],
    ['castling written with zeros, and a move number glued to Black\'s move',
      '1. e4 e5 2. Nf3 Nf6 3. Bc4 Bc5 4. 0-0 4...0-0 *', { moves: 'e4 e5 Nf3 Nf6 Bc4 Bc5 O-O O-O', more: false }],
    ['a start position with Black to move', `[SetUp "1"]\n[FEN "${BLACK_START}"]\n\n12... Kg6 13. a8=Q *`,
      { startFen: BLACK_START, moves: 'Kg6 a8=Q', more: false }],
    ['a second game after the first', '1. d4 d5 1/2-1/2\n\n[Event "2"]\n1. e4 *', { moves: 'd4 d5', more: true }],
    ['headers only', '[Event "Empty"]\n', { moves: '', more: false }],
  ];
  for (const [what, text, expected] of cases) {
    const game = readPgn(text);
    assert.equal(game.moves.join(' '), expected.moves, what);
    assert.equal(game.more, expected.more, what);
    if (expected.White) assert.equal(game.headers.White, expected.White, what);
    if (expected.startFen) assert.equal(game.startFen, expected.startFen, what);
  }
});

test('readPgn says where it cannot read', () => {
  const cases = [
    ['[Event "Bad"]\n\n1. e4 e5 2. Ke3 Nc6 *', /^line 3, column 13: 2\. Ke3 is not a legal move for White$/],
    ['1. e4 e5 2. Nf3 Nc6 3. Bb5 Bc5?!\n4. O-O Bxf2+ 5. Kh1 Bxh9', /^line 2, column 21: 5\.\.\. Bxh9 is not a legal move for Black$/],
    ['1. e4 {never closed', /^line 1, column 7: a comment/],
    ['1. e4 (1. d4 e5', /^line 1, column 7: a variation/],
    ['1. e4 ) e5', /^line 1, column 7: a \) without/],
    ['1. e4 } e5', /^line 1, column 7: unexpected '}'/],
    ['[Event "x"\n1. e4', /^line 1, column 1: a header/],
    ['[FEN "not a position"]\n1. e4', /^line 1, column 1: the FEN header is not a position/],
    ['[Variant "Crazyhouse"]\n1. e4', /^line 1, column 1: the variant Crazyhouse/],
    ['   \n', /^line 1, column 1: no game found$/],
  ];
  for (const [text, message] of cases) assert.throws(() => readPgn(text), { message }, text);
});

test('writePgn numbers the moves, writes evaluations and NAGs, and reads back', () => {
  const line = GameLine.from({ moves: ['e2e4', 'e7e5', 'd1h5', 'b8c6'] });
  const notes = [{ eval: '0.3' }, null, { nag: 6, eval: '-0.1', comment: 'Inaccuracy. Nf3 was best.' }, { eval: '#-3' }];
  const text = writePgn({ headers: { White: 'Me "too"' }, moves: line.moves, notes, result: '*' });
  assert.match(text, /^\[Event "\?"\]\n/);
  assert.match(text, /\[White "Me \\"too\\""\]/);
  assert.match(text, /1\. e4 \{ \[%eval 0\.3\] \} 1\.\.\. e5 2\. Qh5 \$6\s+\{ \[%eval -0\.1\] Inaccuracy\. Nf3 was best\. \} 2\.\.\. Nc6 \{ \[%eval #-3\] \} \*\n$/);
  const back = readPgn(text);
  assert.equal(back.moves.join(' '), 'e4 e5 Qh5 Nc6');
  assert.equal(back.headers.White, 'Me "too"');

  const fromBlack = writePgn({ startFen: BLACK_START, moves: GameLine.from({ startFen: BLACK_START, moves: ['h7g6', 'a7a8q'] }).moves });
  assert.match(fromBlack, /\[SetUp "1"\]\n\[FEN "8\/P6k\/8\/8\/8\/8\/7P\/K7 b - - 0 12"\]/);
  assert.match(fromBlack, /\n12\.\.\. Kg6 13\. a8=Q \*\n$/);
});

// The contract's lines for MultiPV 3: a block at the end of each iteration, new best moves during one,
// and after a stop a last block whose unsearched moves carry the lower depth.
const SESSION = [
  'info depth 1 time 0',
  'info depth 1 seldepth 1 multipv 1 score cp 40 nodes 20 nps 20000 time 1 pv e2e4',
  'info depth 1 seldepth 1 multipv 1 score cp 40 nodes 25 nps 25000 time 1 pv e2e4',
  'info depth 1 seldepth 1 multipv 2 score cp 30 nodes 25 nps 25000 time 1 pv d2d4',
  'info depth 1 seldepth 1 multipv 3 score cp 10 nodes 25 nps 25000 time 1 pv g1f3',
  'info depth 2 time 1',
  'info depth 2 currmove d2d4 currmovenumber 2 time 2',
  'info depth 2 seldepth 3 multipv 1 score cp 45 nodes 90 nps 45000 time 2 pv d2d4 d7d5',
  'info depth 2 seldepth 3 multipv 1 score cp 45 nodes 120 nps 40000 time 3 pv d2d4 d7d5',
  'info depth 2 seldepth 3 multipv 2 score cp 35 nodes 120 nps 40000 time 3 pv e2e4 e7e5',
  'info depth 1 seldepth 1 multipv 3 score cp 10 nodes 120 nps 40000 time 3 pv g1f3',
  'info depth 2 seldepth 3 nodes 120 nps 40000 time 3',
].map((text) => parseInfo(text.split(' ')));

test('SearchLines keeps the blocks of finished iterations apart from a stopped one', () => {
  const lines = new SearchLines(3);
  SESSION.slice(0, 5).forEach((info) => lines.add(info));
  assert.deepEqual(lines.finished.map((l) => l.pv[0]), ['e2e4', 'd2d4', 'g1f3']);
  // A new best move during depth 2 leads the lines shown; the others come from the last block.
  SESSION.slice(5, 8).forEach((info) => lines.add(info));
  assert.deepEqual(lines.shown(3).map((l) => `${l.pv[0]}:${l.depth}`), ['d2d4:2', 'e2e4:1', 'g1f3:1']);
  assert.equal(lines.stats.currmove, 'd2d4');
  SESSION.slice(8).forEach((info) => lines.add(info));
  assert.deepEqual(lines.last.map((l) => `${l.pv[0]}:${l.depth}`), ['d2d4:2', 'e2e4:2', 'g1f3:1']);
  assert.equal(lines.finished[0].depth, 1, 'the stopped iteration is not a finished one');
  assert.deepEqual([lines.stats.depth, lines.stats.seldepth, lines.stats.nodes, lines.stats.nps], [2, 3, 120, 40000]);
  assert.equal(lines.stats.currmove, 'd2d4');
});

test('SearchLines reads the one-line form of an engine without MultiPV', () => {
  const lines = new SearchLines(1);
  lines.add(parseInfo('info depth 3 score mate -2 time 5 pv e1e2'.split(' ')));
  assert.deepEqual(lines.finished[0].score, { kind: 'mate', value: -2 });
  // Asked for more lines than it gives, it finishes no block.
  const wanting = new SearchLines(3);
  wanting.add(parseInfo('info depth 3 score cp 5 time 5 pv e1e2'.split(' ')));
  assert.equal(wanting.finished, null);
  assert.equal(wanting.shown(3).length, 1);
});

test('judge marks by the loss, counting a mate as ten pawns', () => {
  const block = (...scores) => scores.map(([kind, value], i) => ({ rank: i + 1, depth: 6, score: { kind, value }, pv: [`m${i}`] }));
  const cases = [
    // [the block's values, best first; the played move's index; loss; mark]
    [[['cp', 30], ['cp', -20]], 1, 50, '?!'],
    [[['cp', 30], ['cp', -60]], 1, 90, '?!'],
    [[['cp', 30], ['cp', -70]], 1, 100, '?'],
    [[['cp', 30], ['cp', -300]], 1, 330, '??'],
    [[['cp', 30], ['cp', 30]], 1, 0, null],
    [[['cp', 30], ['cp', -300]], 0, 0, null],
    [[['mate', 3], ['mate', 7]], 1, 0, null],
    [[['mate', 2], ['cp', 900]], 1, 100, '?'],
    [[['mate', 2], ['cp', 150]], 1, 850, '??'],
    [[['cp', 20], ['mate', -4]], 1, 1020, '??'],
    [[['cp', 1500], ['cp', 1200]], 1, 0, null],
    [[['mate', -5], ['mate', -1]], 1, 0, null],
  ];
  for (const [values, played, loss, mark] of cases) {
    const verdict = judge(block(...values), `m${played}`, true);
    assert.equal(verdict.loss, loss, JSON.stringify(values));
    assert.equal(verdict.mark, mark, JSON.stringify(values));
    assert.equal(verdict.best.uci, 'm0');
  }
  assert.equal(judge(block(['cp', 0]), 'other', true), null);
});

test("a move's value as the evaluation after it, White's view", () => {
  const cases = [
    [{ kind: 'cp', value: 35 }, true, '0.35'],
    [{ kind: 'cp', value: 35 }, false, '-0.35'],
    [{ kind: 'cp', value: -120 }, false, '1.2'],
    [{ kind: 'mate', value: 3 }, true, '#2'], // White mates in 3 with this move: 2 more after it
    [{ kind: 'mate', value: 2 }, false, '#-1'],
    [{ kind: 'mate', value: -2 }, true, '#-2'], // White is mated in 2 after this move
    [{ kind: 'mate', value: -1 }, false, '#1'],
  ];
  for (const [score, white, text] of cases) assert.equal(evalText(whiteAfterMove(score, white)), text, JSON.stringify(score));
  assert.equal(whiteAfterMove({ kind: 'mate', value: 1 }, true), null, 'a mating move leaves nothing to evaluate');
});

test('GameLine cuts the moves after the position where a move is made', () => {
  const line = GameLine.from({ moves: ['e2e4', 'e7e5', 'g1f3', 'b8c6'] });
  line.goTo(2);
  assert.equal(line.positionCommand(), 'position startpos moves e2e4 e7e5');
  line.play('Bc4');
  assert.deepEqual(line.moves.map((m) => m.san), ['e4', 'e5', 'Bc4']);
  assert.equal(line.end.fen(), line.fen());
  assert.throws(() => line.play('Ke3'));
  assert.throws(() => GameLine.from({ moves: ['e2e4', 'e2e4'] }), /move 2 \(e2e4\) is not legal/);
  assert.deepEqual(GameLine.from(line.toJSON()).toJSON(), line.toJSON());
});

test('UciClient sends a search only once the engine has answered the one before', async () => {
  const sent = [];
  globalThis.Worker = class { postMessage(line) { sent.push(line); } };
  const engine = new UciClient('worker.js');
  const reply = (line) => engine.worker.onmessage({ data: line });
  const first = engine.search({ position: 'position startpos', go: 'infinite', options: { MultiPV: 3 } });
  assert.deepEqual(sent.splice(0), ['uci', 'isready', 'setoption name MultiPV value 3', 'position startpos', 'go infinite']);
  const second = engine.search({ position: 'position startpos moves e2e4', go: 'depth 5', options: { MultiPV: 20 } });
  const third = engine.search({ position: 'position startpos moves d2d4', go: 'depth 5', options: { MultiPV: 3 } });
  assert.deepEqual(sent.splice(0), ['stop'], 'nothing but stop reaches the busy engine');
  assert.equal(await second, null, 'a request overtaken while waiting is dropped');
  reply('info depth 3 score cp 5 time 9 pv e2e4');
  reply('bestmove e2e4');
  assert.equal(await first, null, 'the cancelled search gives no move');
  assert.deepEqual(sent.splice(0), ['position startpos moves d2d4', 'go depth 5'], 'an option already set is not sent again');
  reply('bestmove g8f6');
  assert.equal(await third, 'g8f6');
  const lost = engine.search({ position: 'position startpos', go: 'infinite' });
  engine.worker.onerror({ message: 'out of memory' });
  assert.equal(await lost, null, 'a dead worker ends the search');
  assert.equal(await engine.search({ position: 'position startpos', go: 'depth 1' }), null);
  delete globalThis.Worker;
});
