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

// A number that orders scores from one side's view, best highest: a mate for above every centipawn
// value (the sooner the higher), a mate against below every one (the later the higher).
export function scoreRank(score) {
  if (score.kind !== 'mate') return score.value;
  return score.value > 0 ? 1e6 - score.value : -1e6 - score.value;
}

// The chances of the side whose score this is, from 0 (lost) to 1 (won), on a logistic curve of the
// centipawns: 0.5 at 0, about 0.59 at +1 pawn, 0.75 at +3, 0.92 at +6.5; a mate for is 1, a mate
// against 0.
export const CHANCE_CURVE = 0.00368208;
export function winChance(score) {
  if (score.kind === 'mate') return score.value > 0 ? 1 : 0;
  return 1 / (1 + Math.exp(-CHANCE_CURVE * score.value));
}

// White's share of the evaluation bar, from 0 to 1: a gentle curve of the centipawns, 1 or 0 for a mate.
export function barShare(whiteScore) {
  if (whiteScore.kind === 'mate') return whiteScore.value > 0 ? 1 : 0;
  return 1 / (1 + Math.exp(-whiteScore.value / 250));
}
