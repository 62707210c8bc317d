// Engine lines (UCI moves) in SAN from the position they start at. Cached: while the engine thinks
// the same lines come again and again.
import { Chess } from 'chess.js';
import { uciMove } from './game-line.js';

const cache = new Map();

// The SAN of the first `max` moves of pv; it ends early at a move that is not legal.
export function sanLine(fen, pv, max = pv.length) {
  const moves = pv.slice(0, max);
  const key = `${fen}|${moves.join(' ')}`;
  if (cache.has(key)) return cache.get(key);
  if (cache.size > 4000) cache.clear();
  const board = new Chess(fen);
  const sans = [];
  for (const uci of moves) {
    try {
      sans.push(board.move(uciMove(uci)).san);
    } catch {
      break;
    }
  }
  cache.set(key, sans);
  return sans;
}

// The SAN of one UCI move, or the UCI text if it is not legal in the position.
export const sanOf = (fen, uci) => sanLine(fen, [uci])[0] ?? uci;

// The moves as they are read out: '12. Nf3', 'Nc6', '13. Bb5' (or '12... Nc6' for Black first).
export function numbered(fen, sans) {
  const [, turn, , , , fullmove] = fen.split(' ');
  let number = Number(fullmove) || 1;
  let white = turn === 'w';
  return sans.map((san, i) => {
    const text = white ? `${number}. ${san}` : i === 0 ? `${number}... ${san}` : san;
    if (!white) number += 1;
    white = !white;
    return text;
  });
}
