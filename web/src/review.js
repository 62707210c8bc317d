// Game review: each move's loss against the best move of the position before it, from one search of
// that position with every legal move valued (MultiPV = the number of legal moves), at the depth of the
// deepest finished iteration.
import { Chess } from 'chess.js';
import { positionCommand } from './game-line.js';
import { FULL_STRENGTH, skillOption } from './levels.js';
import { cappedCp, whiteAfterMove } from './score.js';
import { SearchLines } from './search-lines.js';

// Losses in centipawns (mover's view, each value held to +-1000, a mate for counting as 1000 and a
// mate against as -1000) from which a move is marked.
export const MARKS = [
  { min: 300, mark: '??', nag: 4, name: 'Blunder', plural: 'blunders' },
  { min: 100, mark: '?', nag: 2, name: 'Mistake', plural: 'mistakes' },
  { min: 50, mark: '?!', nag: 6, name: 'Inaccuracy', plural: 'inaccuracies' },
];

export function classify(loss) {
  return MARKS.find((m) => loss >= m.min) || null;
}

// The mark's entry in MARKS ('??' gives the blunder's), or null.
export const markOf = (mark) => MARKS.find((m) => m.mark === mark) || null;

// A move's verdict from the finished block of its position: null when the block lacks the move.
export function judge(block, playedUci, moverWhite) {
  const played = block.find((line) => line.pv[0] === playedUci);
  if (!played) return null;
  const best = block[0];
  const loss = Math.max(0, cappedCp(best.score) - cappedCp(played.score));
  const mark = best === played ? null : classify(loss);
  return {
    depth: played.depth,
    played: played.score,
    best: { uci: best.pv[0], score: best.score, pv: best.pv },
    loss,
    mark: mark && mark.mark,
    white: whiteAfterMove(played.score, moverWhite),
  };
}

// Reviews the moves of the game from startFen; `search(request)` is the engine client's search.
// Calls onMove(ply, verdict) after each move and stops when shouldStop() says so. Resolves with the
// number of the move it stopped at (moves.length when it finished) and an error text when the engine
// could not value every move.
export async function reviewGame({ startFen, moves, limit, search, onMove, shouldStop }) {
  const board = new Chess(startFen);
  for (let ply = 0; ply < moves.length; ++ply) {
    if (shouldStop()) return { stoppedAt: ply };
    const legal = board.moves().length;
    const lines = new SearchLines(legal);
    const position = positionCommand(startFen, moves.slice(0, ply).map((m) => m.uci));
    const answer = await search({ position, go: limit, options: { MultiPV: legal, ...skillOption(FULL_STRENGTH) }, onInfo: (info) => lines.add(info) });
    if (answer === null || shouldStop()) return { stoppedAt: ply };
    const verdict = lines.finished && judge(lines.finished, moves[ply].uci, board.turn() === 'w');
    if (!verdict) return { stoppedAt: ply, error: 'the engine did not give every move a value (it needs the MultiPV option)' };
    onMove(ply, verdict);
    board.move(moves[ply].san);
  }
  return { stoppedAt: moves.length };
}
