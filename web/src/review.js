// Game review: each move judged against the best move of the position before it, from one search of
// that position with every legal move valued (MultiPV = the number of legal moves), at the depth of the
// deepest finished iteration, so that the played move and the best were searched equally deep.
// Positions are independent: several engines review a game at once, each taking the next position.
import { Chess } from 'chess.js';
import { positionCommand } from './game-line.js';
import { FULL_STRENGTH, skillOption } from './levels.js';
import { scoreRank, whiteAfterMove, winChance } from './score.js';
import { SearchLines } from './search-lines.js';

// Marks by the drop in the mover's winning chances (0 to 1, see winChance) from the best move to the
// move played. `mate` is the least chance the losing side must have had for a forced mate let in (or
// let slip) to get the mark: the more the position was already decided, the milder the mark.
// The drops are wider than those commonly used with a stronger engine's values: at the depth a review
// reaches, Korvane's values of quiet moves differ by a pawn or more where a stronger engine sees
// none (docs/web.md has the measurements).
export const MARKS = [
  { drop: 0.25, mate: 0.07, mark: '??', nag: 4, name: 'Blunder', plural: 'blunders' },
  { drop: 0.18, mate: 0.025, mark: '?', nag: 2, name: 'Mistake', plural: 'mistakes' },
  { drop: 0.12, mate: 0, mark: '?!', nag: 6, name: 'Inaccuracy', plural: 'inaccuracies' },
];

// The mark's entry in MARKS ('??' gives the blunder's), or null.
export const markOf = (mark) => MARKS.find((m) => m.mark === mark) || null;

const severity = (entry) => (entry ? MARKS.length - MARKS.indexOf(entry) : 0);

// The mark a move gets, from the best move's score and its own (both from the mover's view), or null.
export function markFor(best, played) {
  const drop = winChance(best) - winChance(played);
  let mark = MARKS.find((m) => drop >= m.drop) || null;
  // A forced mate let in where the best move kept it away, or a forced mate let slip: marked even
  // where the curve hardly moves, for it throws away the last defence (or the win).
  const mateAgainst = (score) => score.kind === 'mate' && score.value < 0;
  const mateFor = (score) => score.kind === 'mate' && score.value > 0;
  let loserChance = null;
  if (mateAgainst(played) && !mateAgainst(best)) loserChance = winChance(best);
  else if (mateFor(best) && !mateFor(played)) loserChance = 1 - winChance(played);
  if (loserChance !== null) {
    const byMate = MARKS.find((m) => loserChance >= m.mate);
    if (severity(byMate) > severity(mark)) mark = byMate;
  }
  return mark;
}

// The least depth of an iteration a move is marked from: below it Korvane's values swing too much.
export const MARK_DEPTH = 4;

// A move's verdict from a finished block of its position (every move at one depth, from the mover's
// view); null when the block lacks the move. kind: 'best' when no move is better, 'only' when it is
// the best and every other move would be a mistake or worse. A block shallower than MARK_DEPTH (with
// more than one move) gives the move its value but no mark: `shallow`.
export function judge(block, playedUci, moverWhite) {
  const played = block.find((line) => line.pv[0] === playedUci);
  if (!played) return null;
  const best = block.reduce((top, line) => (scoreRank(line.score) > scoreRank(top.score) ? line : top));
  const shallow = block.length > 1 && played.depth < MARK_DEPTH;
  const isBest = scoreRank(played.score) >= scoreRank(best.score);
  const mark = isBest || shallow ? null : markFor(best.score, played.score);
  const only = isBest && !shallow && block.length > 1 &&
    block.every((line) => line === played || severity(markFor(played.score, line.score)) >= severity(markOf('?')));
  return {
    depth: played.depth,
    played: played.score,
    best: { uci: best.pv[0], score: best.score, pv: best.pv },
    drop: Math.max(0, winChance(best.score) - winChance(played.score)),
    mark: mark && mark.mark,
    kind: only ? 'only' : isBest && !shallow ? 'best' : null,
    shallow,
    white: whiteAfterMove(played.score, moverWhite),
  };
}

// What each position gets: the search stops at the end of an iteration once `softMs` have passed, or
// when the next iteration would not end by `hardMs`, and at `hardMs` at the latest, unless it has not
// finished an iteration of MARK_DEPTH yet: then it goes on until it has, for twice `hardMs` at most.
// Chosen from measurement (docs/web.md); 'standard' is the default.
export const REVIEW_BUDGETS = {
  quick: { softMs: 500, hardMs: 1500 },
  standard: { softMs: 1500, hardMs: 4500 },
  deep: { softMs: 4000, hardMs: 12000 },
};

// Whether to stop after an iteration that ended at times[times.length - 1] (ms from the search's
// start; times holds the end of every finished iteration): the next one is expected to take as much
// longer than the last as the last took over the one before (1.5 to 6 times as long).
export function enoughIterations(times, { softMs, hardMs }) {
  const now = times[times.length - 1];
  if (now >= softMs) return true;
  if (times.length < 2) return false;
  const last = now - times[times.length - 2];
  const before = times.length > 2 ? times[times.length - 2] - times[times.length - 3] : 0;
  const growth = before > 0 ? Math.min(6, Math.max(1.5, last / before)) : 2;
  return now + last * growth > hardMs;
}

// Searches one position with every move valued until the budget says enough. Resolves with the latest
// finished block, or null when the search was cancelled; onDepth(depth) after each iteration.
async function searchAllMoves(engine, position, legal, budget, onDepth) {
  const lines = new SearchLines(legal);
  const times = [];
  let stopping = false;
  const started = Date.now();
  const deepEnough = () => legal === 1 || (lines.finished?.[0].depth ?? 0) >= MARK_DEPTH;
  const stop = () => {
    if (stopping) return;
    stopping = true;
    engine.stop();
  };
  const timer = setTimeout(() => { if (deepEnough()) stop(); }, budget.hardMs);
  try {
    const answer = await engine.search({
      position,
      go: `movetime ${2 * budget.hardMs}`,
      options: { MultiPV: legal, Threads: 1, ...skillOption(FULL_STRENGTH) },
      onInfo: (info) => {
        const finished = lines.finished;
        lines.add(info);
        if (lines.finished === finished) return;
        times.push(info.time ?? Date.now() - started);
        onDepth(lines.finished[0].depth);
        if (deepEnough() && enoughIterations(times, budget)) stop();
      },
    });
    return answer === null ? null : lines.finished;
  } finally {
    clearTimeout(timer);
  }
}

// Reviews the moves of the game from startFen with the engines given (UciClients, or anything with
// their search() and stop()), each taking the next position not yet taken. Calls onSearch(ply, depth)
// as a position's iterations finish, onMove(ply, verdict) as each move is judged, and stops taking
// positions once shouldStop() says so. Resolves with the number of moves judged and an error text
// when an engine could not value every move.
export async function reviewGame({ startFen, moves, engines, budget = REVIEW_BUDGETS.standard, onSearch = () => {}, onMove, shouldStop }) {
  const board = new Chess(startFen);
  const before = moves.map((move) => {
    const position = { legal: board.moves().length, white: board.turn() === 'w' };
    board.move(move.san);
    return position;
  });
  let next = 0;
  let judged = 0;
  let error = '';
  const work = async (engine) => {
    while (!shouldStop() && !error && next < moves.length) {
      const ply = next++;
      const position = positionCommand(startFen, moves.slice(0, ply).map((m) => m.uci));
      let block;
      try {
        block = await searchAllMoves(engine, position, before[ply].legal, budget, (depth) => onSearch(ply, depth));
      } catch (refusal) {
        error = `the engine refused the position before move ${ply + 1} (${refusal.message})`;
        return;
      }
      if (block === null || shouldStop()) return;
      const verdict = block && judge(block, moves[ply].uci, before[ply].white);
      if (!verdict) {
        error = 'the engine did not give every move a value (it needs the MultiPV option)';
        return;
      }
      judged += 1;
      onMove(ply, verdict);
    }
  };
  await Promise.all(engines.map(work));
  return { judged, error };
}
