// What the analysis draws around the board: arrows for the first moves of the best lines, and the
// evaluation bar.
import { barShare, scoreText } from './score.js';

// The best line's arrow is strong, the others lighter (styles in style.css).
const BEST = { class: 'arrow-best' };
const OTHER = { class: 'arrow-other' };
const shownOn = new WeakMap(); // board -> the moves of its arrows

// Arrows for the first move of each line (UCI moves), best first, in place of the old ones; the board
// is redrawn only when they change.
export function showArrows(board, firstMoves) {
  const key = firstMoves.join(' ');
  if (shownOn.get(board) === key) return;
  shownOn.set(board, key);
  board.removeArrows();
  // The lighter ones first, so the best arrow is drawn on top.
  for (let i = firstMoves.length - 1; i >= 0; --i) {
    const move = firstMoves[i];
    board.addArrow(i === 0 ? BEST : OTHER, move.slice(0, 2), move.slice(2, 4));
  }
}

// The bar beside the board: White's share from White's side of the board, the score (or `text`)
// written at the end of the side ahead. whiteScore null clears it.
export function showEvalBar(element, whiteScore, whiteAtBottom, text = null) {
  const fill = element.querySelector('.evalbar-white');
  const label = element.querySelector('.evalbar-text');
  element.classList.toggle('flipped', !whiteAtBottom);
  if (!whiteScore) {
    fill.style.height = '50%';
    label.textContent = '';
    element.dataset.score = '';
    return;
  }
  const share = barShare(whiteScore);
  fill.style.height = `${(share * 100).toFixed(1)}%`;
  const written = scoreText(whiteScore);
  label.textContent = text ?? (whiteScore.kind === 'mate' ? written : Math.abs(whiteScore.value / 100).toFixed(1));
  label.classList.toggle('white-ahead', share >= 0.5);
  element.dataset.score = written;
}
