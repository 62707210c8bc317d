// The game on the board: a start position, one line of moves and a cursor (the number of moves
// played to reach the position shown). A move made at an earlier position cuts the line there.
import { Chess, DEFAULT_POSITION } from 'chess.js';

export const START_FEN = DEFAULT_POSITION;

// A UCI move (e2e4, a7a8q) as the move object chess.js takes.
export const uciMove = (uci) => ({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] });

// `position startpos|fen F [moves ...]` for the moves given.
export function positionCommand(startFen, ucis) {
  const start = startFen === START_FEN ? 'startpos' : `fen ${startFen}`;
  return `position ${start}${ucis.length ? ' moves ' + ucis.join(' ') : ''}`;
}

export class GameLine {
  // Throws when the FEN is not a position.
  constructor(startFen = START_FEN, headers = {}) {
    this.startFen = startFen;
    this.headers = { ...headers };
    this.end = new Chess(startFen); // the position after every move, with the game's history
    this.moves = []; // {san, uci, from, to, promotion, white, fen}: fen is the position after it
    this.cursor = 0;
  }

  get length() {
    return this.moves.length;
  }

  fen(ply = this.cursor) {
    return ply === 0 ? this.startFen : this.moves[ply - 1].fen;
  }

  // A board at the cursor (or at ply): for its legal moves and whose turn it is.
  board(ply = this.cursor) {
    return ply === this.moves.length ? this.end : new Chess(this.fen(ply));
  }

  atEnd() {
    return this.cursor === this.moves.length;
  }

  goTo(ply) {
    this.cursor = Math.max(0, Math.min(this.moves.length, ply));
  }

  // Plays a move (SAN, or {from, to, promotion}) at the cursor, cutting any moves after it. Throws when
  // it is not legal there.
  play(move) {
    if (!this.atEnd()) this.cut(this.cursor);
    const white = this.end.turn() === 'w';
    const made = this.end.move(move);
    this.moves.push({ san: made.san, uci: made.lan, from: made.from, to: made.to, promotion: made.promotion, white, fen: this.end.fen() });
    this.cursor = this.moves.length;
    return this.moves[this.moves.length - 1];
  }

  // Keeps the first `ply` moves.
  cut(ply) {
    while (this.moves.length > ply) {
      this.moves.pop();
      this.end.undo();
    }
    this.cursor = Math.min(this.cursor, ply);
  }

  // The move number of the move that makes `ply` + 1 moves (12 for both 12. Nf3 and 12... Nc6).
  moveNumber(ply) {
    const [, turn, , , , fullmove] = this.startFen.split(' ');
    return (Number(fullmove) || 1) + Math.floor((ply + (turn === 'b' ? 1 : 0)) / 2);
  }

  // How many moves the game has, as players count them: a move is White's and Black's.
  get fullMoves() {
    return this.moves.length ? this.moveNumber(this.moves.length - 1) - this.moveNumber(0) + 1 : 0;
  }

  ucis(ply = this.cursor) {
    return this.moves.slice(0, ply).map((m) => m.uci);
  }

  positionCommand(ply = this.cursor) {
    return positionCommand(this.startFen, this.ucis(ply));
  }

  // How the game ended at its last move, or '' while it goes on.
  result() {
    const end = this.end;
    if (end.isCheckmate()) return end.turn() === 'w' ? 'Black wins by checkmate' : 'White wins by checkmate';
    if (end.isStalemate()) return 'Draw by stalemate';
    if (end.isThreefoldRepetition()) return 'Draw by repetition';
    if (end.isInsufficientMaterial()) return 'Draw: insufficient material';
    if (end.isDraw()) return 'Draw by the fifty-move rule';
    return '';
  }

  toJSON() {
    return { startFen: this.startFen, headers: this.headers, moves: this.moves.map((m) => m.uci), cursor: this.cursor };
  }

  // The line from toJSON's form, or from a PGN's {startFen, headers, moves (SAN)}. Throws on an
  // illegal move, naming it.
  static from({ startFen = START_FEN, headers = {}, moves = [], cursor }) {
    const line = new GameLine(startFen, headers);
    moves.forEach((move, i) => {
      try {
        line.play(typeof move === 'string' && /^[a-h][1-8][a-h][1-8][qrbn]?$/.test(move) ? uciMove(move) : move);
      } catch {
        throw new Error(`move ${i + 1} (${typeof move === 'string' ? move : JSON.stringify(move)}) is not legal`);
      }
    });
    line.goTo(cursor ?? line.length);
    return line;
  }
}
