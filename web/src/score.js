// Scores as the engine gives them: {kind: 'cp' | 'mate', value}, from one side's view; `mate N` is a
// mate in N moves, negative when that side is mated.

// The same score from the other side's view.
export const negate = (score) => ({ kind: score.kind, value: -score.value });

// A root move's value, the mover's view of the position after the move, as that position's score
// for White with mates counted from there; null when the move mates.
export function whiteAfterMove(score, moverWhite) {
  let after = score;
  if (score.kind === 'mate' && score.value > 0) {
    if (score.value === 1) return null;
    after = { kind: 'mate', value: score.value - 1 };
  }
  return moverWhite ? after : negate(after);
}

// A score of the position with `whiteToMove` to move, from White's view.
export const forWhite = (score, whiteToMove) => (whiteToMove ? score : negate(score));

// Pawns with a sign (`+0.35`, `-1.20`), or `#N` / `#-N` for a mate.
export function scoreText(score) {
  if (!score) return '';
  if (score.kind === 'mate') return `#${score.value}`;
  const pawns = score.value / 100;
  return (pawns > 0 ? '+' : '') + pawns.toFixed(2);
}

// The score as the PGN comment `[%eval ...]` writes it: pawns without a plus, `#N` for a mate.
export function evalText(score) {
  if (score.kind === 'mate') return `#${score.value}`;
  return String(Number((score.value / 100).toFixed(2)));
}

// The score as centipawns held to +-1000; a mate counts as 1000 (or -1000 against), so that a
// longer mate loses nothing and a position beyond ten pawns loses only what drops it below ten.
export const CAP = 1000;
export function cappedCp(score) {
  if (score.kind === 'mate') return score.value > 0 ? CAP : -CAP;
  return Math.max(-CAP, Math.min(CAP, score.value));
}

// White's share of the evaluation bar, from 0 to 1: a gentle curve of the centipawns, 1 or 0 for a mate.
export function barShare(whiteScore) {
  if (whiteScore.kind === 'mate') return whiteScore.value > 0 ? 1 : 0;
  return 1 / (1 + Math.exp(-whiteScore.value / 250));
}
