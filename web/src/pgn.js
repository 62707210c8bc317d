// PGN in and out. readPgn takes the first game of a text: its headers, its start (SetUp/FEN) and its
// main line, with each move's NAGs (annotation marks such as ?! read as theirs) and comments;
// variations are skipped. Anything it cannot read throws a PgnError that says where (line and column)
// and why. writePgn writes a game with the review's evaluations as `[%eval ...]` comments and its
// marks as NAGs.
import { Chess } from 'chess.js';
import { readFen } from './fen.js';
import { START_FEN } from './game-line.js';

export class PgnError extends Error {
  constructor(message, line, column) {
    super(`line ${line}, column ${column}: ${message}`);
    this.name = 'PgnError';
    this.line = line;
    this.column = column;
  }
}

const RESULTS = new Set(['1-0', '0-1', '1/2-1/2', '*']);

// The text as tokens {type, text, line, column}: tag, comment, open, close, nag, number, result, san.
function* tokens(text) {
  let i = 0;
  let line = 1;
  let lineStart = 0;
  const here = () => ({ line, column: i - lineStart + 1, offset: i });
  const fail = (message, at = here()) => { throw new PgnError(message, at.line, at.column); };
  const advance = (to) => {
    for (; i < to; ++i) if (text[i] === '\n') { line += 1; lineStart = i + 1; }
  };
  while (i < text.length) {
    const c = text[i];
    const at = here();
    if (/\s/.test(c)) { advance(i + 1); continue; }
    if (c === ';' || (c === '%' && i === lineStart)) {
      // A comment or an escaped line, to the end of the line.
      const newline = text.indexOf('\n', i);
      const end = newline < 0 ? text.length : newline;
      if (c === ';') yield { type: 'comment', text: text.slice(i + 1, end).trim(), ...at };
      advance(end);
      continue;
    }
    if (c === '{') {
      const end = text.indexOf('}', i);
      if (end < 0) fail('a comment opened here is not closed with }');
      yield { type: 'comment', text: text.slice(i + 1, end).replace(/\s+/g, ' ').trim(), ...at };
      advance(end + 1);
      continue;
    }
    if (c === '[') {
      const match = /^\[\s*([A-Za-z0-9_]+)\s+"((?:[^"\\\n]|\\.)*)"\s*\]/.exec(text.slice(i));
      if (!match) fail('a header should read [Name "value"]');
      advance(i + match[0].length);
      yield { type: 'tag', name: match[1], value: match[2].replace(/\\(.)/g, '$1'), ...at };
      continue;
    }
    if (c === '(' || c === ')') { advance(i + 1); yield { type: c === '(' ? 'open' : 'close', text: c, ...at }; continue; }
    const word = /^[^\s{}()[\];]*/.exec(text.slice(i))[0];
    if (!word) fail(`unexpected '${c}'`);
    advance(i + word.length);
    if (/^\$\d+$/.test(word)) yield { type: 'nag', text: word, ...at };
    else if (RESULTS.has(word)) yield { type: 'result', text: word, ...at };
    else if (/^\d+\.*$/.test(word)) yield { type: 'number', text: word, ...at };
    else {
      // A move number glued to its move: 12.Nf3 or 12...Nf3.
      const glued = /^(\d+\.+)(.+)$/.exec(word);
      const san = glued ? glued[2] : word;
      const sanAt = glued ? { line: at.line, column: at.column + glued[1].length, offset: at.offset + glued[1].length } : at;
      if (RESULTS.has(san)) yield { type: 'result', text: san, ...sanAt };
      else yield { type: 'san', text: san, ...sanAt };
    }
  }
}

// Annotation marks written after a move, as the NAGs they stand for.
const GLYPHS = { '!': 1, '?': 2, '!!': 3, '??': 4, '!?': 5, '?!': 6 };

// The first game of the text: {headers, startFen, moves: [SAN], notes, more: true when more text
// follows}. notes[ply]: {nags: [numbers], comments: [texts]} of the move that made ply + 1 moves.
export function readPgn(text) {
  const headers = {};
  const headerAt = {};
  const moves = [];
  const notes = [];
  let board = null;
  let startFen = START_FEN;
  const opened = []; // the variations ( open here
  let more = false;
  const startBoard = () => {
    startFen = headers.FEN ?? START_FEN;
    if (headers.Variant && !/^(standard|chess)$/i.test(headers.Variant)) {
      const at = headerAt.Variant;
      throw new PgnError(`the variant ${headers.Variant} is not played here; only standard chess`, at.line, at.column);
    }
    try {
      if (headers.FEN !== undefined) startFen = readFen(headers.FEN);
      board = new Chess(startFen);
    } catch (error) {
      const at = headerAt.FEN;
      throw new PgnError(`the FEN header is not a position: ${error.message}`, at.line, at.column);
    }
  };
  for (const token of tokens(text)) {
    if (token.type === 'tag') {
      if (board) { more = true; break; } // the next game's headers
      headers[token.name] = token.value;
      headerAt[token.name] = token;
      continue;
    }
    if (token.type === 'comment' && !board) continue;
    if (!board) startBoard();
    if (token.type === 'open') { opened.push(token); continue; }
    if (token.type === 'close') {
      if (!opened.pop()) throw new PgnError('a ) without its (', token.line, token.column);
      continue;
    }
    if (opened.length || token.type === 'number') continue;
    const note = notes[moves.length - 1];
    if (token.type === 'nag' || token.type === 'comment') {
      // Those before the first move belong to the game, not to a move.
      if (note && token.type === 'nag') note.nags.push(Number(token.text.slice(1)));
      else if (note && token.text) note.comments.push(token.text);
      continue;
    }
    if (token.type === 'result') {
      more = text.slice(token.offset + token.text.length).trim() !== '';
      break;
    }
    const white = board.turn() === 'w';
    try {
      // chess.js's move() drops annotation marks (!?) and reads castling written with zeros.
      moves.push(board.move(token.text).san);
      const glyph = /[!?]{1,2}$/.exec(token.text)?.[0];
      notes.push({ nags: GLYPHS[glyph] ? [GLYPHS[glyph]] : [], comments: [] });
    } catch {
      const number = `${board.moveNumber()}${white ? '.' : '...'}`;
      throw new PgnError(`${number} ${token.text} is not a legal move for ${white ? 'White' : 'Black'}`, token.line, token.column);
    }
  }
  if (opened.length) throw new PgnError('a variation ( opened here is not closed', opened.at(-1).line, opened.at(-1).column);
  if (!board) {
    if (!Object.keys(headers).length) throw new PgnError('no game found', 1, 1);
    startBoard();
  }
  return { headers, startFen, moves, notes, more };
}

const ROSTER = ['Event', 'Site', 'Date', 'Round', 'White', 'Black', 'Result'];
const quote = (value) => `"${String(value).replace(/\\/g, '\\\\').replace(/"/g, '\\"')}"`;

// A game as PGN. moves: [{san, white}]; notes[ply] (optional): {nags, eval, comment}, where eval is the
// `[%eval]` text. Lines of movetext wrap at 80 characters.
export function writePgn({ headers = {}, startFen = START_FEN, moves, notes = [], result = '*' }) {
  const tags = { Event: '?', Site: '?', Date: '????.??.??', Round: '?', White: '?', Black: '?', ...headers, Result: result };
  delete tags.SetUp;
  delete tags.FEN;
  if (startFen !== START_FEN) Object.assign(tags, { SetUp: '1', FEN: startFen });
  const names = [...ROSTER, ...Object.keys(tags).filter((name) => !ROSTER.includes(name))];
  const head = names.map((name) => `[${name} ${quote(tags[name])}]`).join('\n');

  const words = [];
  const [, turn, , , , fullmove] = startFen.split(' ');
  let number = Number(fullmove) || 1;
  let needNumber = true;
  moves.forEach((move, ply) => {
    const white = ply === 0 ? turn !== 'b' : move.white;
    if (white) words.push(`${number}.`);
    else if (needNumber) words.push(`${number}...`);
    words.push(move.san);
    needNumber = false;
    const note = notes[ply];
    for (const nag of note?.nags || []) words.push(`$${nag}`);
    const comment = [note?.eval && `[%eval ${note.eval}]`, note?.comment].filter(Boolean).join(' ');
    if (comment) {
      words.push(`{ ${comment} }`);
      needNumber = true;
    }
    if (!white) number += 1;
  });
  words.push(result);

  const lines = [];
  let current = '';
  for (const word of words) {
    if (current && current.length + 1 + word.length > 80) {
      lines.push(current);
      current = word;
    } else current = current ? `${current} ${word}` : word;
  }
  lines.push(current);
  return `${head}\n\n${lines.join('\n')}\n`;
}
