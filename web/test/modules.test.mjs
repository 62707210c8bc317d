// The page's modules under Node: PGN in and out with a review's notes, positions set up from FEN, the
// engine's lines gathered into blocks, the review's marks with mates and its engines sharing a game,
// the game line's cuts, the levels picked by rating, the engine client's order of lines and its
// refused positions.   node --test modules.test.mjs
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { readNote, writeNote } from '../src/annotations.js';
import { readFen } from '../src/fen.js';
import { GameLine } from '../src/game-line.js';
import { LEVELS, nearestLevel } from '../src/levels.js';
import { readPgn, writePgn } from '../src/pgn.js';
import { enoughIterations, judge, reviewGame } from '../src/review.js';
import { evalText, negate, whiteAfterMove } from '../src/score.js';
import { SearchLines } from '../src/search-lines.js';
import { EngineRefusal, UciClient, parseInfo } from '../src/uci-client.js';

const BLACK_START = '8/P6k/8/8/8/8/7P/K7 b - - 0 12';

test('readPgn reads the main line of the first game', () => {
  const cases = [
    ['headers with escapes, comments, NAGs, marks and nested variations',
      '[Event "x"]\n[White "A \\"B\\" \\\\"]\n\n1. e4 {a comment} e5 (1... c5 (1... e6) 2. Nf3) 2. Nf3 $1 Nc6!? ; to the end\n3.Bb5 a6 1-0',
      { White: 'A "B" \\', moves: 'e4 e5 Nf3 Nc6 Bb5 a6', more: false,
        notes: [{ nags: [], comments: ['a comment'] }, { nags: [], comments: [] }, { nags: [1], comments: [] }, { nags: [5], comments: ['to the end'] }] }],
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
    if (expected.notes) assert.deepEqual(game.notes.slice(0, expected.notes.length), expected.notes, what);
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
    ['[FEN "k7/8/8/8/8/8/8/K5q1 b - - 0 1"]\n1... Qg2', /^line 1, column 1: the FEN header is not a position: White is in check, but it is Black's turn/],
    ['[Variant "Crazyhouse"]\n1. e4', /^line 1, column 1: the variant Crazyhouse/],
    ['   \n', /^line 1, column 1: no game found$/],
  ];
  for (const [text, message] of cases) assert.throws(() => readPgn(text), { message }, text);
});

test('writePgn numbers the moves, writes evaluations and NAGs, and reads back', () => {
  const line = GameLine.from({ moves: ['e2e4', 'e7e5', 'd1h5', 'b8c6'] });
  const notes = [{ eval: '0.3' }, null, { nags: [6], eval: '-0.1', comment: 'Inaccuracy. Nf3 was best.' }, { eval: '#-3' }];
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

// Scores as a player reads them, White's view: '+0.30', '-9.65', '#2' (White mates in 2), '#-2'.
const score = (text) => (text.startsWith('#') ? { kind: 'mate', value: Number(text.slice(1)) } : { kind: 'cp', value: Math.round(Number(text) * 100) });

test('judge marks a move by the drop in winning chances, with mates, from either side', () => {
  const cases = [
    // [what, the mover, the value before (the best move's), the value after the move played, mark]
    ['the best move', 'w', '+0.30', '+0.30', null],
    ['0.4 in a level opening', 'w', '+0.00', '-0.40', null],
    ['a pawn in a level position', 'w', '+0.30', '-0.70', null],
    ['a pawn and a half', 'w', '+0.30', '-1.20', '?!'],
    ['two pawns and a half', 'w', '+0.30', '-2.20', '?'],
    ['a piece', 'w', '+0.30', '-3.00', '??'],
    ['two pawns and a bit, Black', 'b', '-0.30', '+1.90', '?'],
    ['a winning position thrown to equal, Black', 'b', '-5.00', '-0.50', '??'],
    ['three pawns while eight up', 'w', '+8.00', '+5.00', null],
    ['five pawns while eight up', 'w', '+8.00', '+3.00', '?'],
    ['three pawns while twelve up', 'w', '+12.00', '+9.00', null],
    ['a longer mate', 'w', '#3', '#5', null],
    ['a mate let slip, nine pawns up after', 'w', '#2', '+9.00', '?'],
    ['a mate let slip, fifteen pawns up after', 'w', '#2', '+15.00', '?!'],
    ['a mate let slip, a pawn and a half up after', 'w', '#2', '+1.50', '??'],
    ['a mate let slip by Black', 'b', '#-1', '-2.00', '??'],
    ['into a forced mate from an even position', 'w', '+0.20', '#-4', '??'],
    ['into a forced mate from six pawns down', 'w', '-6.00', '#-3', '??'],
    ['Opera game, 15... Nxd7: from -9.65 into mate in 2', 'b', '+9.65', '#2', '?'],
    ['into a forced mate from twelve pawns down', 'w', '-12.00', '#-3', '?!'],
    ['a faster mate against', 'w', '#-5', '#-2', null],
  ];
  for (const [what, mover, before, after, mark] of cases) {
    const white = mover === 'w';
    const view = (text) => (white ? score(text) : negate(score(text)));
    const block = [{ depth: 9, score: view(before), pv: ['best'] }, { depth: 9, score: view(after), pv: ['played'] }];
    assert.equal(judge(block, 'played', white).mark, mark, what);
  }
  assert.equal(judge([{ depth: 1, score: score('0'), pv: ['a'] }], 'other', true), null, 'a move the block lacks');
  const shallow = judge([{ depth: 3, score: score('+0.30'), pv: ['best'] }, { depth: 3, score: score('-3.00'), pv: ['played'] }], 'played', true);
  assert.deepEqual([shallow.mark, shallow.shallow], [null, true], 'a piece given away, judged at depth 3');
});

test('judge says "best" and "the only move"', () => {
  const block = (...values) => values.map((text, i) => ({ depth: 8, score: score(text), pv: [`m${i}`] }));
  const cases = [
    [block('+0.50', '+0.45', '-2.00'), 'm0', 'best'],
    [block('+0.50', '+0.50', '-2.00'), 'm1', 'best'],
    [block('+0.50', '-2.00', '-3.00'), 'm0', 'only'],
    [block('+0.50', '-1.00', '-3.00'), 'm0', 'best'],
    [block('#3', '+0.20'), 'm0', 'only'],
    [block('+0.50', '-1.00'), 'm1', null],
    [block('+0.50'), 'm0', 'best'],
  ];
  for (const [moves, played, kind] of cases) assert.equal(judge(moves, played, true).kind, kind, `${played} of ${moves.map((l) => l.score.value)}`);
});

test('a review stops a position after an iteration once its time is up or the next would overrun', () => {
  const budget = { softMs: 1000, hardMs: 3000 };
  const cases = [
    [[5], false],
    [[5, 20, 90], false],
    [[5, 20, 90, 1100], true],
    [[100, 400, 1600], true], // the next, about four times as long, would end past 3000
    [[100, 300, 900], false],
  ];
  for (const [times, enough] of cases) assert.equal(enoughIterations(times, budget), enough, times.join(' '));
});

// An engine that answers every search at once with one finished block: each move's value from `values`
// (ply -> {uci: cp}), at depth 5.
function scriptedEngine(values, log) {
  return {
    stop() {},
    async search({ position, go, onInfo }) {
      const ply = position.includes(' moves ') ? position.split(' moves ')[1].split(' ').length : 0;
      log.push(ply);
      await new Promise((resolve) => setTimeout(resolve, 1 + (ply % 3)));
      if (go.startsWith('stop')) return null;
      Object.entries(values[ply]).sort((a, b) => b[1] - a[1]).forEach(([uci, cp], k) =>
        onInfo({ depth: 5, multipv: k + 1, score: { kind: 'cp', value: cp }, pv: [uci], time: 10 }));
      return Object.keys(values[ply])[0];
    },
  };
}

test('reviewGame shares the positions of a game among its engines and judges every move once', async () => {
  const line = GameLine.from({ moves: ['e2e4', 'e7e5', 'd1h5', 'b8c6', 'h5e5'] });
  const values = line.moves.map((move, ply) => {
    const all = Object.fromEntries(line.board(ply).moves({ verbose: true }).map((m) => [m.lan, -50]));
    all[move.uci] = ply === 4 ? -800 : 20; // 3. Qxe5+ gives the queen away
    return all;
  });
  const searched = [[], []];
  const verdicts = [];
  const result = await reviewGame({
    startFen: line.startFen, moves: line.moves, engines: searched.map((log) => scriptedEngine(values, log)),
    shouldStop: () => false, onMove: (ply, verdict) => { verdicts[ply] = verdict; },
  });
  assert.deepEqual(result, { judged: 5, error: '' });
  assert.deepEqual([...searched[0], ...searched[1]].sort(), [0, 1, 2, 3, 4], 'each position searched once');
  assert.ok(searched[0].length && searched[1].length, 'both engines took positions');
  assert.deepEqual(verdicts.map((v) => v.mark), [null, null, null, null, '??']);
  assert.equal(verdicts[4].best.score.value, -50);

  const stopped = [];
  const partial = await reviewGame({
    startFen: line.startFen, moves: line.moves, engines: [scriptedEngine(values, [])],
    shouldStop: () => stopped.length === 2, onMove: (ply) => stopped.push(ply),
  });
  assert.deepEqual([partial.judged, stopped], [2, [0, 1]], 'a stop ends the review after the moves judged');
});

test('a reviewed move goes out as PGN and comes back with its value, mark and better move', () => {
  const line = GameLine.from({ moves: ['e2e4', 'e7e5', 'd1h5', 'b8c6', 'h5e5'] });
  const verdicts = [
    { white: score('+0.30'), mark: null, kind: 'best', best: { uci: 'e2e4' } },
    { white: score('+0.35'), mark: null, kind: null, best: { uci: 'c7c5' } },
    { white: score('-0.20'), mark: '?!', kind: null, best: { uci: 'g1f3' } },
    { white: score('-0.10'), mark: null, kind: 'only', best: { uci: 'b8c6' } },
    { white: score('#-3'), mark: '??', kind: null, best: { uci: 'f1c4' } },
  ];
  const kept = [undefined, { nags: [1], text: 'a fine reply [%clk 0:03:00]' }];
  const notes = line.moves.map((move, i) => writeNote(verdicts[i], line.fen(i), kept[i]));
  const text = writePgn({ moves: line.moves, notes });
  assert.match(text, /3\. Qxe5\+ \$4\s+\{ \[%eval #-3\] Blunder\. Bc4 was best\. \}/);
  assert.match(text, /1\.\.\. e5 \$1\s+\{ \[%eval 0\.35\] a fine reply \[%clk 0:03:00\] \}/);
  const game = readPgn(text);
  const back = game.notes.map((note, i) => readNote(note, line.fen(i)));
  back.forEach(({ verdict }, i) => {
    assert.deepEqual(verdict.white, verdicts[i].white, `move ${i + 1}'s value`);
    assert.equal(verdict.mark, verdicts[i].mark, `move ${i + 1}'s mark`);
    assert.equal(verdict.kind, verdicts[i].kind, `move ${i + 1}'s kind`);
  });
  assert.equal(back[4].verdict.best.uci, 'f1c4');
  assert.deepEqual(back[1].kept, kept[1], 'what the PGN carried besides');
  // Other tools' evals (with a depth), marks written after the move, and a better move that is not legal.
  const other = readPgn('1. e4 { [%eval 0.17,22] } e5?? { [%eval 2.5] Blunder. Qh4 was best. } *');
  assert.deepEqual(other.notes.map((note, i) => readNote(note, i ? '' : 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1')
    .verdict).map((v) => [v.white.value, v.mark]), [[17, null], [250, '??']]);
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

test('readFen refuses what is not a legal position, in a player\'s words', () => {
  const cases = [
    ['k7/8/8/8/8/8/8/K5q1 b - - 0 1', /^White is in check, but it is Black's turn: the side not to move can never be in check\.$/],
    ['garbage', /has 4 to 6 parts .* this has 1\.$/],
    ['garbage w - -', /^The first part gives the pieces rank by rank/],
    ['k7/8/8/8/8/8/8/K8 w - - 0 1', /^Rank 1 covers 9 squares; every rank has 8\.$/],
    ['k7/8/8/8/8/8/8/K6x w - - 0 1', /^'x' in rank 1 is not a piece/],
    ['k7/8/8/8/8/8/8/KK6 w - - 0 1', /^White has 2 kings/],
    ['8/8/8/8/8/8/8/K7 w - - 0 1', /^Black has no king\.$/],
    ['k7/8/8/8/8/8/8/K6P w - - 0 1', /^There is a pawn on h1: pawns never stand on the first or the last rank\.$/],
    ['k7/8/8/8/8/8/8/K7 x - - 0 1', /^The side to move is w \(White\) or b \(Black\), not 'x'\.$/],
    ['k7/8/8/8/8/8/8/K7 w K - 0 1', /^White cannot castle kingside \('K'\): that needs the white king on e1 and a rook on h1\.$/],
    ['k7/8/8/8/8/8/8/K7 w - e6 0 1', /^En passant on e6 needs a black pawn on e5/],
    ['k7/8/8/8/8/8/8/K7 w - e3 0 1', /^With White to move, an en passant square is on rank 6/],
    ['k7/8/8/8/8/8/8/K7 w - - -1 1', /^The halfmove clock \(the fifth part\) must be a whole number of 0 or more, not '-1'\.$/],
    ['k7/8/8/8/8/8/8/K7 w - - 0 0', /^The move number \(the sixth part\) must be a whole number of 1 or more, not '0'\.$/],
  ];
  for (const [fen, message] of cases) assert.throws(() => readFen(fen), { message }, fen);
  // What passes is written the usual way, with all six fields.
  assert.equal(readFen('  k7/8/8/3pP3/8/8/8/K43 w - d6  '), 'k7/8/8/3pP3/8/8/8/K7 w - d6 0 1');
});

test('levels: a rating picks the nearest level of the table', () => {
  const sorted = [...LEVELS].sort((a, b) => a.rating - b.rating);
  const [weakest, strongest] = [sorted[0], sorted.at(-1)];
  assert.equal(nearestLevel(-9999), weakest.level);
  assert.equal(nearestLevel(9999), strongest.level);
  for (const entry of LEVELS) assert.equal(nearestLevel(entry.rating + 1), entry.level);
  // Halfway between two levels: the weaker.
  assert.equal(nearestLevel((sorted[0].rating + sorted[1].rating) / 2), sorted[0].level);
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
  // Moves as players count them: 33 half-moves from the start are 17 moves; from Black's move 12, 3.
  assert.equal(GameLine.from({ moves: Array.from({ length: 33 }, (_, i) => ['g1f3', 'g8f6', 'f3g1', 'f6g8'][i % 4]) }).fullMoves, 17);
  assert.equal(GameLine.from({ startFen: BLACK_START, moves: ['h7g6', 'a7a8q', 'g6h5'] }).fullMoves, 2);
});

test('UciClient sends a search only once the engine has taken its position and answered the one before', async () => {
  const sent = [];
  globalThis.Worker = class { postMessage(line) { sent.push(line); } terminate() {} };
  const engine = new UciClient('worker.js');
  const reply = (...lines) => lines.forEach((line) => engine.worker.onmessage({ data: line }));
  let ready = 0;
  engine.onReady = () => { ready += 1; };
  reply('uciok', 'readyok');
  assert.equal(ready, 1);
  const first = engine.search({ position: 'position startpos', go: 'infinite', options: { MultiPV: 3 } });
  assert.deepEqual(sent.splice(0), ['uci', 'isready', 'setoption name MultiPV value 3', 'position startpos', 'isready']);
  reply('info string unknown option \'Threads\' ignored', 'readyok');
  assert.deepEqual(sent.splice(0), ['go infinite'], 'the go follows the readyok; an option it does not know is no refusal');
  const second = engine.search({ position: 'position startpos moves e2e4', go: 'depth 5', options: { MultiPV: 20 } });
  const third = engine.search({ position: 'position startpos moves d2d4', go: 'depth 5', options: { MultiPV: 3 } });
  assert.deepEqual(sent.splice(0), ['stop'], 'nothing but stop reaches the busy engine');
  assert.equal(await second, null, 'a request overtaken while waiting is dropped');
  reply('info depth 3 score cp 5 time 9 pv e2e4', 'bestmove e2e4');
  assert.equal(await first, null, 'the cancelled search gives no move');
  assert.deepEqual(sent.splice(0), ['position startpos moves d2d4', 'isready'], 'an option already set is not sent again');
  reply('readyok', 'bestmove g8f6');
  assert.equal(await third, 'g8f6');
  assert.equal(ready, 1, 'a position\'s readyok is not the engine\'s first');

  // A refused position: no go is sent, the search ends with the engine's words, and the next one runs.
  const refused = engine.search({ position: 'position fen k7/8/8/8/8/8/8/K5q1 b - - 0 1', go: 'wtime 1000 btime 1000' });
  sent.splice(0);
  reply('info string FEN: white is in check but not to move; position not changed', 'readyok');
  await assert.rejects(refused, (error) => error instanceof EngineRefusal && /white is in check/.test(error.message));
  assert.deepEqual(sent.splice(0), [], 'no go for a refused position');
  const after = engine.search({ position: 'position startpos', go: 'depth 1' });
  reply('readyok', 'bestmove e2e4');
  assert.equal(await after, 'e2e4');

  const lost = engine.search({ position: 'position startpos', go: 'infinite' });
  engine.worker.onerror({ message: 'out of memory' });
  assert.equal(await lost, null, 'a dead worker ends the search');
  assert.equal(await engine.search({ position: 'position startpos', go: 'depth 1' }), null);
  delete globalThis.Worker;
});
