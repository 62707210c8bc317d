// A reviewed move in PGN and back: its value as `[%eval ...]` (the position after the move, White's
// view), its mark as a NAG, and a comment naming the better move, "Best move." or "The only move.".
// What a PGN carries beyond that (other NAGs, other comments) is kept apart and written back.
import { Chess } from 'chess.js';
import { sanOf } from './notation.js';
import { markOf, MARKS } from './review.js';
import { evalText } from './score.js';

const OUR_NAGS = new Set(MARKS.map((m) => m.nag));
const EVAL = /\[%eval\s+([^\]\s,]+)(?:,\d+)?\s*\]/;
const BETTER = /\b(Blunder|Mistake|Inaccuracy)\.\s+(\S+) was best\.\s*/;
const KINDS = [['only', 'The only move.'], ['best', 'Best move.']];

// `[%eval]`'s text as a score of White's view ({kind, value}), or null.
export function readEval(text) {
  const mate = /^#([+-]?\d+)$/.exec(text);
  if (mate) return { kind: 'mate', value: Number(mate[1]) };
  if (!/^[+-]?(\d+\.?\d*|\.\d+)$/.test(text)) return null;
  return { kind: 'cp', value: Math.round(Number(text) * 100) };
}

// The PGN note of a move: the verdict's eval, mark and words, then what was imported with the move.
export function writeNote(verdict, fen, kept = {}) {
  const mark = verdict && markOf(verdict.mark);
  const words = [];
  if (mark) words.push(verdict.best ? `${mark.name}. ${sanOf(fen, verdict.best.uci)} was best.` : `${mark.name}.`);
  else if (verdict?.kind) words.push(KINDS.find(([kind]) => kind === verdict.kind)[1]);
  if (kept.text) words.push(kept.text);
  return {
    nags: [...(mark ? [mark.nag] : []), ...(kept.nags || []).filter((nag) => !(verdict && OUR_NAGS.has(nag)))],
    eval: verdict?.white ? evalText(verdict.white) : undefined,
    comment: words.join(' '),
  };
}

// A move's note as read by readPgn, split into the verdict it carries (null when it carries neither
// an eval nor a mark) and what is kept besides: the other NAGs and the rest of the comments.
export function readNote(note, fen) {
  let text = note.comments.join(' ');
  const evalMatch = EVAL.exec(text);
  const white = evalMatch ? readEval(evalMatch[1]) : null;
  if (evalMatch) text = text.replace(evalMatch[0], ' ');
  const mark = MARKS.find((m) => note.nags.includes(m.nag)) || null;
  let best = null;
  const better = BETTER.exec(text);
  if (better) {
    text = text.replace(better[0], ' ');
    try {
      const move = new Chess(fen).move(better[2]);
      best = { uci: move.lan };
    } catch {
      // A move that is not legal there is not the better move; the mark stands without it.
    }
  }
  let kind = null;
  for (const [name, words] of KINDS) {
    if (!text.includes(words)) continue;
    kind ??= name;
    text = text.replace(words, ' ');
  }
  const kept = { nags: note.nags.filter((nag) => !OUR_NAGS.has(nag)), text: text.replace(/\s+/g, ' ').trim() };
  const verdict = white || mark || kind ? { white, mark: mark?.mark || null, best, kind: mark ? null : kind, imported: true } : null;
  return { verdict, kept };
}

