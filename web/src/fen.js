// A position typed or pasted as FEN, checked against every rule the engine holds a position to, with
// what is wrong said in a player's words. What passes is a legal position that chess.js and the engine
// both take; it comes back with its board written the usual way and all six fields.
import { Chess } from 'chess.js';

const PIECES = 'KQRBNPkqrbnp';
const FILES = 'abcdefgh';
const side = (white) => (white ? 'White' : 'Black');

export class FenError extends Error {}

const refuse = (message) => { throw new FenError(message); };

// The board as 64 letters (or '' for an empty square), a8 first.
function readBoard(field) {
  const ranks = field.split('/');
  if (ranks.length !== 8)
    refuse(`The first part gives the pieces rank by rank, from rank 8 down to rank 1, separated by /; '${field}' has ${ranks.length} rank${ranks.length === 1 ? '' : 's'}, not 8.`);
  const squares = [];
  ranks.forEach((text, i) => {
    const rank = 8 - i;
    let count = 0;
    for (const c of text) {
      if (c >= '1' && c <= '8') {
        count += Number(c);
        for (let k = 0; k < Number(c); ++k) squares.push('');
      } else if (PIECES.includes(c)) {
        count += 1;
        squares.push(c);
      } else {
        refuse(`'${c}' in rank ${rank} is not a piece: the pieces are K Q R B N P for White and k q r b n p for Black, and digits count empty squares.`);
      }
    }
    if (count !== 8) refuse(`Rank ${rank} covers ${count} square${count === 1 ? '' : 's'}; every rank has 8.`);
  });
  return squares;
}

const squareName = (index) => `${FILES[index % 8]}${8 - Math.floor(index / 8)}`;
const indexOf = (name) => (8 - Number(name[1])) * 8 + FILES.indexOf(name[0]);

function writeBoard(squares) {
  const ranks = [];
  for (let rank = 0; rank < 8; ++rank) {
    let text = '';
    let empty = 0;
    for (const piece of squares.slice(rank * 8, rank * 8 + 8)) {
      if (!piece) { empty += 1; continue; }
      if (empty) text += empty;
      empty = 0;
      text += piece;
    }
    ranks.push(text + (empty ? empty : ''));
  }
  return ranks.join('/');
}

const CASTLING = {
  K: { white: true, wing: 'kingside', king: 'e1', rook: 'h1' },
  Q: { white: true, wing: 'queenside', king: 'e1', rook: 'a1' },
  k: { white: false, wing: 'kingside', king: 'e8', rook: 'h8' },
  q: { white: false, wing: 'queenside', king: 'e8', rook: 'a8' },
};

function checkCastling(field, squares) {
  if (field === '-') return;
  const seen = new Set();
  for (const c of field) {
    const right = CASTLING[c];
    if (!right) refuse(`Castling rights are written with the letters K Q k q, or - for none; '${c}' is not one of them.`);
    if (seen.has(c)) refuse(`The castling right '${c}' is given twice.`);
    seen.add(c);
    const king = right.white ? 'K' : 'k';
    const rook = right.white ? 'R' : 'r';
    if (squares[indexOf(right.king)] !== king || squares[indexOf(right.rook)] !== rook)
      refuse(`${side(right.white)} cannot castle ${right.wing} ('${c}'): that needs the ${side(right.white).toLowerCase()} king on ${right.king} and a rook on ${right.rook}.`);
  }
}

function checkEnPassant(field, squares, whiteToMove) {
  if (field === '-') return;
  if (!/^[a-h][1-8]$/.test(field)) refuse(`'${field}' is not a square; the en passant part is a square such as e3, or - for none.`);
  const rank = whiteToMove ? 6 : 3;
  if (Number(field[1]) !== rank)
    refuse(`With ${side(whiteToMove)} to move, an en passant square is on rank ${rank} (behind a pawn that has just moved two squares); ${field} is not.`);
  const step = whiteToMove ? 1 : -1; // from the en passant square towards the pawn that moved
  const pawn = `${field[0]}${rank - step}`;
  const origin = `${field[0]}${rank + step}`;
  if (squares[indexOf(pawn)] !== (whiteToMove ? 'p' : 'P') || squares[indexOf(field)] || squares[indexOf(origin)])
    refuse(`En passant on ${field} needs a ${side(!whiteToMove).toLowerCase()} pawn on ${pawn} that has just come from ${origin}, with ${field} and ${origin} empty.`);
}

function readCounter(field, name, least) {
  if (!/^\d+$/.test(field) || Number(field) < least)
    refuse(`The ${name} must be a whole number of ${least} or more, not '${field}'.`);
  return String(Number(field));
}

// The FEN of a legal position, or a FenError that says what is wrong.
export function readFen(text) {
  const fields = String(text).trim().split(/\s+/).filter(Boolean);
  if (!fields.length) refuse('There is no position to set up: paste or type a FEN first.');
  if (fields.length < 4 || fields.length > 6)
    refuse(`A FEN has 4 to 6 parts separated by spaces (the pieces, the side to move, castling, en passant, and optionally the halfmove clock and the move number); this has ${fields.length}.`);
  const [board, turn, castling, enPassant, halfmoves = '0', fullmove = '1'] = fields;
  const squares = readBoard(board);
  for (const white of [true, false]) {
    const kings = squares.filter((piece) => piece === (white ? 'K' : 'k')).length;
    if (kings !== 1) refuse(kings ? `${side(white)} has ${kings} kings; each side has exactly one.` : `${side(white)} has no king.`);
  }
  squares.forEach((piece, index) => {
    if (piece.toLowerCase() === 'p' && (index < 8 || index >= 56))
      refuse(`There is a pawn on ${squareName(index)}: pawns never stand on the first or the last rank.`);
  });
  if (turn !== 'w' && turn !== 'b') refuse(`The side to move is w (White) or b (Black), not '${turn}'.`);
  const whiteToMove = turn === 'w';
  checkCastling(castling, squares);
  checkEnPassant(enPassant, squares, whiteToMove);
  const fen = [writeBoard(squares), turn, castling, enPassant, readCounter(halfmoves, 'halfmove clock (the fifth part)', 0),
    readCounter(fullmove, 'move number (the sixth part)', 1)].join(' ');
  // The side that has just moved cannot have left its king in check.
  const other = [writeBoard(squares), whiteToMove ? 'b' : 'w', '-', '-', '0', '1'].join(' ');
  if (new Chess(other).inCheck())
    refuse(`${side(!whiteToMove)} is in check, but it is ${side(whiteToMove)}'s turn: the side not to move can never be in check.`);
  return fen;
}
