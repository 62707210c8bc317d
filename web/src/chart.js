// The score chart: White's view of the score after each move it knows, in pawns, held to +-6 (a mate
// is drawn at the edge), as a line over a white and grey area, with a dot on each marked move and a
// vertical line at the move shown on the board.
import { markOf } from './review.js';

const LIMIT = 6;

// A score (White's view) as pawns on the chart.
export function chartPawns(score) {
  const pawns = score.kind === 'mate' ? Math.sign(score.value) * LIMIT : score.value / 100;
  return Math.max(-LIMIT, Math.min(LIMIT, pawns));
}

// points: [{ply, score, mark}], ply being the number of moves played; plies: the game's length.
export function drawChart(svg, points, plies, cursor) {
  const width = 300;
  const height = 100;
  const span = Math.max(1, plies);
  const x = (ply) => ((ply / span) * width).toFixed(1);
  const y = (score) => (height / 2 - (chartPawns(score) / LIMIT) * (height / 2)).toFixed(1);
  const path = points.map((p, i) => `${i ? 'L' : 'M'}${x(p.ply)},${y(p.score)}`).join(' ');
  const marks = points.filter((p) => p.mark).map((p) =>
    // A dot that the stretched view box leaves round: a round cap on a line of no length.
    `<path class="chart-mark ${markOf(p.mark).name.toLowerCase()}" data-mark="${p.mark}" data-ply="${p.ply}" d="M${x(p.ply)},${y(p.score)} h0.01" ` +
    `stroke-width="8" stroke-linecap="round" vector-effect="non-scaling-stroke"><title>${p.mark}</title></path>`);
  svg.innerHTML =
    `<rect x="0" y="${height / 2}" width="${width}" height="${height / 2}" fill="#e8e8e8"/>` +
    `<line x1="0" y1="${height / 2}" x2="${width}" y2="${height / 2}" stroke="#999" stroke-width="0.5"/>` +
    `<line x1="${x(cursor)}" y1="0" x2="${x(cursor)}" y2="${height}" stroke="#3b6e3b" stroke-width="1" vector-effect="non-scaling-stroke"/>` +
    (points.length ? `<path d="${path}" fill="none" stroke="#c0392b" stroke-width="1.5" vector-effect="non-scaling-stroke"/>` : '') +
    marks.join('');
  svg.dataset.points = String(points.length);
  svg.dataset.marks = String(marks.length);
}
