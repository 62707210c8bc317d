// The page: play Korvane at a level, analyse with it, rank every move, review a game. GameLine keeps
// the game (chess.js for rules, SAN and FEN), cm-chessboard shows it and takes the moves, the engine
// runs in a Web Worker.
import { Chessboard, COLOR, INPUT_EVENT_TYPE } from 'cm-chessboard/src/Chessboard.js';
import { Arrows } from 'cm-chessboard/src/extensions/arrows/Arrows.js';
import { Markers, MARKER_TYPE } from 'cm-chessboard/src/extensions/markers/Markers.js';
import { PromotionDialog, PROMOTION_DIALOG_RESULT_TYPE } from 'cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js';
import { drawChart } from './chart.js';
import { GameLine, START_FEN, uciMove } from './game-line.js';
import { FULL_STRENGTH, fillLevels, skillOption } from './levels.js';
import { numbered, sanLine, sanOf } from './notation.js';
import { showArrows, showEvalBar } from './overlays.js';
import { readPgn, writePgn } from './pgn.js';
import { MARKS, markOf, reviewGame } from './review.js';
import { evalText, forWhite, scoreText } from './score.js';
import { SearchLines } from './search-lines.js';
import { loadState, saveState } from './storage.js';
import { UciClient } from './uci-client.js';

const $ = (id) => document.getElementById(id);

const state = {
  mode: 'game', // 'game' against Korvane, or 'analysis' (moves for both sides)
  playerWhite: true,
  control: parseControl($('control').value),
  level: FULL_STRENGTH,
  clock: { w: 0, b: 0 },
  lastTick: 0,
  over: '',
  scores: [], // scores[ply]: White's view of Korvane's score after its move that made `ply` moves
  verdicts: [], // verdicts[i]: the review's verdict on move i (from review.js's judge)
  analysing: false,
  reviewing: false,
  reviewStop: false,
  search: null, // the SearchLines of the search shown, and searchFen, the position it searches
  searchFen: '',
};
let line = new GameLine();
const engine = new UciClient('engine/korvane-worker.js');
let engineReady = false;
const sentLines = []; // the last lines sent to the engine, for the browser test

const board = new Chessboard($('board'), {
  position: START_FEN,
  assetsUrl: 'assets/',
  style: { borderType: 'thin', animationDuration: 150 },
  extensions: [{ class: Markers, props: { autoMarkers: MARKER_TYPE.frame } }, { class: PromotionDialog }, { class: Arrows }],
});

function parseControl(value) {
  if (value.startsWith('d')) return { depth: Number(value.slice(1)) };
  const [minutes, increment] = value.split('+').map(Number);
  return { baseMs: minutes * 60000, incMs: increment * 1000 };
}

const whiteToMove = (fen) => fen.split(' ')[1] === 'w';
const endWhiteToMove = () => line.end.turn() === 'w';
const engineToMove = () => state.mode === 'game' && endWhiteToMove() !== state.playerWhite;
const linesWanted = () => Number($('multipv').value);

function formatClock(ms) {
  const tenths = Math.max(0, Math.ceil(ms / 100));
  const minutes = Math.floor(tenths / 600);
  const seconds = Math.floor((tenths % 600) / 10);
  return ms < 10000 ? `${minutes}:${String(seconds).padStart(2, '0')}.${tenths % 10}` : `${minutes}:${String(seconds).padStart(2, '0')}`;
}

function formatCount(n) {
  if (n < 10000) return String(n);
  if (n < 1e6) return `${(n / 1e3).toFixed(1)}k`;
  return `${(n / 1e6).toFixed(2)}M`;
}

function element(tag, className, text) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
}

// ---- Display ----

function render() {
  board.setPosition(line.fen(), true);
  renderMoves();
  renderChart();
  renderClocks();
  renderEngine();
  renderReview();
  $('stop').disabled = !state.analysing && !state.reviewing;
  $('analyse').disabled = state.analysing || state.reviewing || !engineReady;
  $('review').disabled = state.reviewing || !engineReady || !line.length;
  $('takeback').disabled = state.reviewing;
  save();
}

function renderMoves() {
  const list = $('moves');
  list.innerHTML = '';
  let number = Number(line.startFen.split(' ')[5]) || 1;
  let item = null;
  line.moves.forEach((move, i) => {
    if (move.white || !item) {
      item = element('li');
      item.append(element('span', 'move-number', `${number}.`));
      if (!move.white) item.append(element('span', 'move-gap', '…'));
      list.append(item);
    }
    const button = element('button', 'move', move.san);
    button.dataset.ply = String(i + 1);
    if (line.cursor === i + 1) button.classList.add('current');
    const verdict = state.verdicts[i];
    if (verdict?.mark) {
      const mark = markOf(verdict.mark);
      button.append(element('span', `mark ${mark.name.toLowerCase()}`, verdict.mark));
      button.append(element('small', 'better', ` ${sanOf(line.fen(i), verdict.best.uci)}`));
      button.title = `${mark.name}: ${sanOf(line.fen(i), verdict.best.uci)} was best`;
    }
    item.append(button);
    if (!move.white) number += 1;
  });
  list.dataset.plies = String(line.length);
  list.dataset.cursor = String(line.cursor);
  // The move shown kept in view inside the list (scrollIntoView would scroll the whole page).
  const current = list.querySelector('.current');
  if (current) {
    const top = current.offsetTop;
    if (top < list.scrollTop) list.scrollTop = top;
    else if (top + current.offsetHeight > list.scrollTop + list.clientHeight) list.scrollTop = top + current.offsetHeight - list.clientHeight;
  }
  renderMoveNote();
}

// Under the move list: the review's word on the move just played on the board.
function renderMoveNote() {
  const ply = line.cursor - 1;
  const verdict = state.verdicts[ply];
  const note = $('move-note');
  if (!verdict) {
    note.textContent = '';
    return;
  }
  const move = line.moves[ply];
  const before = line.fen(ply);
  const label = numbered(before, [move.san])[0] + (verdict.mark || '');
  const value = verdict.white ? scoreText(verdict.white) : 'mate';
  if (!verdict.mark) {
    note.textContent = `${label} ${value} (depth ${verdict.depth})`;
    return;
  }
  const mark = markOf(verdict.mark);
  const best = numbered(before, sanLine(before, verdict.best.pv, 6)).join(' ');
  const bestValue = scoreText(forWhite(verdict.best.score, move.white));
  note.textContent = `${label} ${mark.name}, ${value}: it loses ${(verdict.loss / 100).toFixed(2)}. Better: ${best} (${bestValue}).`;
}

function chartPoints() {
  if (state.verdicts.some(Boolean)) {
    return state.verdicts.map((v, i) => v && { ply: i + 1, score: v.white || { kind: 'mate', value: line.moves[i].white ? 1 : -1 }, mark: v.mark })
      .filter(Boolean);
  }
  return state.scores.map((score, ply) => score && { ply, score }).filter(Boolean);
}

function renderChart() {
  drawChart($('chart'), chartPoints(), line.length, line.cursor);
}

function renderClocks() {
  const whiteBottom = board.getOrientation() === COLOR.white;
  // Clocks belong to a timed game against Korvane.
  const timed = state.mode === 'game' && !state.control.depth;
  for (const [id, white] of [['clock-bottom', whiteBottom], ['clock-top', !whiteBottom]]) {
    const side = white ? 'w' : 'b';
    const clock = $(id);
    const engineSide = state.mode === 'game' && white !== state.playerWhite;
    const who = engineSide ? ` · Korvane${state.level < FULL_STRENGTH ? ` level ${state.level}` : ''}` : ' · you';
    clock.querySelector('.clock-name').textContent = (white ? 'White' : 'Black') + (state.mode === 'game' ? who : '');
    clock.querySelector('.clock-time').textContent = timed ? formatClock(state.clock[side]) : '–';
    clock.dataset.side = side;
    clock.classList.toggle('running', timed && !state.over && line.end.turn() === side);
    clock.classList.toggle('flagged', state.clock[side] <= 0 && timed);
  }
}

function setStatus(text) {
  $('status').textContent = text;
}

// The engine's part of the page, redrawn at most every 150 ms while it thinks.
let engineTimer = 0;
function scheduleEngine() {
  if (!engineTimer) engineTimer = setTimeout(() => { engineTimer = 0; renderEngine(); }, 150);
}

function renderEngine() {
  const fen = line.fen();
  const search = state.searchFen === fen ? state.search : null;
  renderThinking(search);
  const shown = search ? search.shown(state.mode === 'analysis' ? linesWanted() : 1) : [];
  renderLines($('lines'), shown, fen, state.mode === 'analysis' && !state.reviewing);
  renderRanked(search, fen);
  showArrows(board, state.mode === 'analysis' ? shown.map((l) => l.pv[0]) : []);
  renderEvalBar(search);
}

function renderThinking(search) {
  if (!search) {
    $('thinking').textContent = '';
    return;
  }
  const s = search.stats;
  const parts = [`depth ${s.depth ?? '-'}${s.seldepth ? `/${s.seldepth}` : ''}`];
  if (s.nodes !== undefined) parts.push(`${formatCount(s.nodes)} nodes`);
  if (s.nps !== undefined) parts.push(`${formatCount(s.nps)} nodes/s`);
  parts.push(`${((s.time || 0) / 1000).toFixed(1)} s`);
  if (s.currmove) parts.push(`move ${s.currmovenumber}/${line.board().moves().length} ${sanOf(state.searchFen, s.currmove)}`);
  $('thinking').textContent = parts.join(' · ');
}

// The engine's lines, each with its score (White's view), depth and moves; in analysis a click on a
// move plays the line up to it. A line that has not changed keeps its element, so a click lands.
function renderLines(list, shown, fen, clickable) {
  list.dataset.fen = fen;
  while (list.children.length > shown.length) list.lastChild.remove();
  shown.forEach((entry, k) => {
    const key = `${fen}|${clickable}|${entry.depth}|${entry.score.kind}${entry.score.value}|${entry.pv.join(' ')}`;
    const item = list.children[k];
    if (item?.dataset.key === key) return;
    const fresh = element('li');
    fresh.dataset.key = key;
    fresh.append(element('span', 'score', scoreText(forWhite(entry.score, whiteToMove(fen)))), element('span', 'depth', `d${entry.depth}`));
    fresh.append(...lineMoves(fen, entry.pv, 12, clickable));
    if (item) item.replaceWith(fresh);
    else list.append(fresh);
  });
  list.dataset.count = String(shown.length);
}

// A line's moves in SAN with their numbers, as buttons that play the line up to them when clickable.
function lineMoves(fen, pv, max, clickable) {
  return numbered(fen, sanLine(fen, pv, max)).map((text, j) => {
    const move = element(clickable ? 'button' : 'span', 'pv-move', text);
    move.dataset.moves = pv.slice(0, j + 1).join(' ');
    return move;
  });
}

// Every legal move of the position, best first, from the latest finished block of lines.
let rankedBlock = null;
function renderRanked(search, fen) {
  const view = $('ranked-view');
  view.hidden = !$('rank-all').checked || state.mode !== 'analysis';
  const block = view.hidden ? null : search?.last || null;
  const body = $('ranked').tBodies[0];
  if (block === rankedBlock && body.dataset.fen === fen) return;
  rankedBlock = block;
  body.dataset.fen = fen;
  body.innerHTML = '';
  if (!block) {
    $('ranked-depth').textContent = '';
    return;
  }
  const whiteMoves = whiteToMove(fen);
  const depths = block.map((l) => l.depth);
  $('ranked-depth').textContent = `(depth ${Math.min(...depths)}${Math.max(...depths) > Math.min(...depths) ? `–${Math.max(...depths)}` : ''})`;
  block.forEach((entry, k) => {
    const row = element('tr');
    const first = element('button', 'pv-move', sanOf(fen, entry.pv[0]));
    first.dataset.moves = entry.pv[0];
    const moveCell = element('td');
    moveCell.append(first);
    const rest = element('td', 'ranked-line');
    rest.append(...lineMoves(fen, entry.pv, 8, true));
    row.append(element('td', '', String(k + 1)), moveCell, element('td', '', scoreText(forWhite(entry.score, whiteMoves))),
      element('td', '', String(entry.depth)), rest);
    body.append(row);
  });
}

function renderEvalBar(search) {
  const whiteBottom = board.getOrientation() === COLOR.white;
  const cursorBoard = line.board();
  let score = null;
  let text;
  if (cursorBoard.isCheckmate()) {
    score = { kind: 'mate', value: cursorBoard.turn() === 'w' ? -1 : 1 };
    text = score.value > 0 ? '1-0' : '0-1';
  } else if (cursorBoard.isDraw()) {
    score = { kind: 'cp', value: 0 };
    text = '½';
  } else if (search?.best) score = forWhite(search.best.score, whiteToMove(line.fen()));
  else if (state.verdicts[line.cursor - 1]?.white) score = state.verdicts[line.cursor - 1].white;
  else if (state.scores[line.cursor]) score = state.scores[line.cursor];
  showEvalBar($('evalbar'), score, whiteBottom, text);
}

// ---- Game flow ----

function checkGameEnd() {
  state.over = line.result();
  if (state.over) setStatus(state.over);
  return Boolean(state.over);
}

// The review's verdicts and Korvane's scores past `ply` moves no longer belong to the line.
function dropAfter(ply) {
  state.verdicts.length = Math.min(state.verdicts.length, ply);
  state.scores.length = Math.min(state.scores.length, ply + 1);
}

// Plays a move at the position shown, cutting the moves after it.
function play(move) {
  const side = line.board().turn();
  dropAfter(line.cursor);
  // The result of a loaded game no longer holds once its moves change.
  if (state.mode === 'analysis') delete line.headers.Result;
  const made = line.play(move);
  if (state.mode === 'game' && !state.control.depth) state.clock[side] += state.control.incMs;
  return made;
}

async function engineMove() {
  if (!engineReady || state.over || !engineToMove()) return;
  const fen = line.fen(line.length);
  const search = new SearchLines(1);
  showSearch(search, fen);
  setStatus('Korvane is thinking…');
  const go = state.control.depth
    ? `depth ${state.control.depth}`
    : `wtime ${Math.round(state.clock.w)} btime ${Math.round(state.clock.b)} winc ${state.control.incMs} binc ${state.control.incMs}`;
  const best = await engine.search({
    position: line.positionCommand(line.length), go, options: { MultiPV: 1, ...skillOption(state.level) },
    onInfo: (info) => { search.add(info); scheduleEngine(); },
  });
  if (best === null || state.over || state.mode !== 'game' || line.fen(line.length) !== fen) return;
  line.goTo(line.length);
  const move = play(uciMove(best));
  if (search.best) state.scores[line.length] = forWhite(search.best.score, whiteToMove(fen));
  render();
  if (!checkGameEnd()) setStatus(`Korvane played ${move.san}. Your move.`);
}

function showSearch(search, fen) {
  state.search = search;
  state.searchFen = fen;
  rankedBlock = null;
  renderEngine();
}

function stopEngineWork() {
  engine.cancel();
  state.analysing = false;
  state.reviewStop = true;
  state.search = null;
}

function newGame(playerWhite, startFen = START_FEN) {
  stopEngineWork();
  engine.newGame();
  state.mode = 'game';
  state.playerWhite = playerWhite;
  state.control = parseControl($('control').value);
  state.level = Number($('level').value);
  state.clock = { w: state.control.baseMs || 0, b: state.control.baseMs || 0 };
  state.over = '';
  state.scores = [];
  state.verdicts = [];
  line = new GameLine(startFen);
  board.setOrientation(playerWhite ? COLOR.white : COLOR.black);
  render();
  setStatus(engineToMove() ? '' : 'Your move.');
  engineMove();
}

function tick() {
  const now = performance.now();
  const elapsed = now - state.lastTick;
  state.lastTick = now;
  if (state.mode !== 'game' || state.over || state.control.depth || !engineReady) return;
  const running = line.end.turn();
  state.clock[running] -= elapsed;
  if (state.clock[running] <= 0) {
    state.clock[running] = 0;
    state.over = `${running === 'w' ? 'White' : 'Black'} loses on time`;
    stopEngineWork();
    setStatus(state.over);
    save();
  }
  renderClocks();
}

// ---- Analysis ----

function startAnalysis() {
  if (!engineReady) return;
  stopEngineWork();
  state.mode = 'analysis';
  state.analysing = true;
  analyse();
}

// Searches the position shown until stopped, with as many lines as chosen (every legal move when
// ranking them all).
function analyse() {
  const fen = line.fen();
  const legal = line.board().moves().length;
  if (!legal) {
    stopEngineWork();
    setStatus(`Nothing to analyse: ${line.board().isCheckmate() ? 'checkmate' : 'stalemate'}.`);
    render();
    return;
  }
  const wanted = $('rank-all').checked ? legal : Math.min(linesWanted(), legal);
  const search = new SearchLines(wanted);
  showSearch(search, fen);
  setStatus('Analysing…');
  engine.search({
    position: line.positionCommand(), go: 'infinite', options: { MultiPV: wanted, ...skillOption(FULL_STRENGTH) },
    onInfo: (info) => { search.add(info); scheduleEngine(); },
  }).then((best) => {
    if (best === null || state.search !== search) return;
    state.analysing = false;
    setStatus(`Analysis stopped: best ${sanOf(fen, best)} ${search.best ? scoreText(forWhite(search.best.score, whiteToMove(fen))) : ''}`);
    render();
  });
  render();
}

// ---- Review ----

async function startReview() {
  if (!engineReady || !line.length) return;
  stopEngineWork();
  state.mode = 'analysis';
  state.reviewing = true;
  state.reviewStop = false;
  state.verdicts = [];
  const reviewed = line;
  const moves = line.moves.slice();
  setStatus(`Reviewing move 1 of ${moves.length}…`);
  render();
  const result = await reviewGame({
    startFen: line.startFen, moves, limit: $('review-limit').value,
    search: (request) => engine.search(request),
    shouldStop: () => state.reviewStop,
    onMove: (ply, verdict) => {
      state.verdicts[ply] = verdict;
      setStatus(`Reviewing move ${Math.min(ply + 2, moves.length)} of ${moves.length}…`);
      render();
    },
  });
  state.reviewing = false;
  if (line !== reviewed) return; // a new game or a loaded one ended the review
  const done = result.stoppedAt === moves.length;
  setStatus(result.error ? `Review stopped: ${result.error}.`
    : done ? 'Review done.' : `Review stopped after ${result.stoppedAt} of ${moves.length} moves; those stay reviewed.`);
  render();
}

// The review's progress (the moves reviewed of the game's) and its marks.
function renderReview() {
  const reviewed = state.verdicts.filter(Boolean).length;
  const progress = $('review-progress');
  progress.hidden = !state.reviewing && !reviewed;
  progress.max = Math.max(1, line.length);
  progress.value = reviewed;
  $('review-summary').textContent = reviewed ? reviewSummary() : '';
}

// How many marks each side got, by kind.
function reviewSummary() {
  const sides = [['White', true], ['Black', false]].map(([name, white]) => {
    const counts = MARKS.map((m) => {
      const n = state.verdicts.filter((v, i) => v?.mark === m.mark && line.moves[i].white === white).length;
      return `${n} ${n === 1 ? m.name.toLowerCase() : m.plural}`;
    });
    return `${name}: ${counts.reverse().join(', ')}`;
  });
  return sides.join('. ') + '.';
}

// ---- Games in and out ----

function resultCode(text) {
  if (text.startsWith('Draw')) return '1/2-1/2';
  if (text.startsWith('White wins') || text.startsWith('Black loses')) return '1-0';
  if (text.startsWith('Black wins') || text.startsWith('White loses')) return '0-1';
  return '*';
}

function gamePgn() {
  const headers = { ...line.headers };
  if (state.mode === 'game') {
    const korvane = `Korvane${state.level < FULL_STRENGTH ? ` level ${state.level}` : ''}`;
    Object.assign(headers, {
      Event: 'Game against Korvane', Date: new Date().toISOString().slice(0, 10).replaceAll('-', '.'),
      White: state.playerWhite ? 'Player' : korvane, Black: state.playerWhite ? korvane : 'Player',
    });
    if (!state.control.depth) headers.TimeControl = `${state.control.baseMs / 1000}+${state.control.incMs / 1000}`;
  }
  const ended = line.result() || (state.mode === 'game' ? state.over : '');
  const result = ended ? resultCode(ended) : headers.Result || '*';
  const notes = line.moves.map((move, i) => {
    const verdict = state.verdicts[i];
    if (!verdict) return null;
    const mark = markOf(verdict.mark);
    return {
      nag: mark?.nag,
      eval: verdict.white && evalText(verdict.white),
      comment: mark && `${mark.name}. ${sanOf(line.fen(i), verdict.best.uci)} was best.`,
    };
  });
  return writePgn({ headers, startFen: line.startFen, moves: line.moves, notes, result });
}

// Loads the first game of a PGN text; one that cannot be read leaves the game on the board as it was.
function loadPgn(text) {
  let game;
  try {
    game = readPgn(text);
  } catch (error) {
    setStatus(`The PGN could not be read: ${error.message}. The game on the board stays.`);
    return;
  }
  stopEngineWork();
  line = new GameLine(game.startFen, game.headers);
  for (const san of game.moves) line.play(san);
  state.mode = 'analysis';
  state.over = '';
  state.scores = [];
  state.verdicts = [];
  render();
  const players = game.headers.White || game.headers.Black ? `${game.headers.White || '?'} – ${game.headers.Black || '?'}, ` : '';
  setStatus(`Loaded ${players}${game.moves.length} moves${game.more ? ' (the first game of the text)' : ''}.`);
}

async function exportText(text) {
  $('export').value = text;
  $('export').select();
  try {
    await navigator.clipboard.writeText(text);
    setStatus('Copied.');
  } catch {
    setStatus('Select the text below and copy it.');
  }
}

// ---- Saved state ----

function save() {
  saveState({
    line: line.toJSON(), mode: state.mode, playerWhite: state.playerWhite, control: $('control').value,
    level: state.level, clock: state.clock, over: state.over, scores: state.scores, verdicts: state.verdicts,
    orientation: board.getOrientation(), lines: $('multipv').value, rankAll: $('rank-all').checked,
    reviewLimit: $('review-limit').value,
  });
}

// The game and settings of the last visit; false when there are none to restore.
function restore() {
  let saved;
  try {
    saved = loadState();
    if (!saved) return false;
    line = GameLine.from(saved.line);
  } catch (error) {
    setStatus(`The saved game could not be restored: ${error.message}.`);
    return false;
  }
  for (const [id, value] of [['control', saved.control], ['multipv', saved.lines], ['review-limit', saved.reviewLimit]])
    if ([...$(id).options].some((option) => option.value === value)) $(id).value = value;
  $('rank-all').checked = Boolean(saved.rankAll);
  Object.assign(state, {
    mode: saved.mode === 'game' ? 'game' : 'analysis',
    playerWhite: saved.playerWhite !== false,
    control: parseControl($('control').value),
    level: Math.min(FULL_STRENGTH, Math.max(1, Number(saved.level) || FULL_STRENGTH)),
    clock: { w: Number(saved.clock?.w) || 0, b: Number(saved.clock?.b) || 0 },
    over: typeof saved.over === 'string' ? saved.over : '',
    scores: Array.isArray(saved.scores) ? saved.scores.slice(0, line.length + 1) : [],
    verdicts: Array.isArray(saved.verdicts) ? saved.verdicts.slice(0, line.length) : [],
  });
  $('level').value = String(state.level);
  board.setOrientation(saved.orientation === COLOR.black ? COLOR.black : COLOR.white);
  return true;
}

// ---- Input ----

function canMove() {
  if (state.reviewing) return false;
  if (state.mode === 'analysis') return true;
  return engineReady && !state.over && line.atEnd() && !engineToMove() && !engine.busy;
}

function userMove(from, to, promotion) {
  play({ from, to, promotion });
  render();
  if (state.mode === 'analysis') {
    if (state.analysing) analyse();
    return;
  }
  if (!checkGameEnd()) engineMove();
}

// Shows the position after `ply` moves; the analysis follows.
function goTo(ply) {
  if (ply === line.cursor || ply < 0 || ply > line.length) return;
  line.goTo(ply);
  render();
  if (state.analysing) analyse();
}

// Plays engine moves (UCI, from a line or the ranked view) from the position shown.
function playMoves(ucis) {
  for (const uci of ucis) play(uciMove(uci));
  render();
  if (state.analysing) analyse();
}

board.enableMoveInput((event) => {
  const position = line.board();
  switch (event.type) {
    case INPUT_EVENT_TYPE.moveInputStarted: {
      if (!canMove()) return false;
      const moves = position.moves({ square: event.squareFrom, verbose: true });
      for (const move of moves) board.addMarker(MARKER_TYPE.dot, move.to);
      return moves.length > 0;
    }
    case INPUT_EVENT_TYPE.validateMoveInput: {
      board.removeMarkers(MARKER_TYPE.dot);
      const moves = position.moves({ square: event.squareFrom, verbose: true }).filter((m) => m.to === event.squareTo);
      if (!moves.length) return false;
      if (moves[0].promotion) {
        board.showPromotionDialog(event.squareTo, position.turn() === 'w' ? COLOR.white : COLOR.black, (result) => {
          if (result.type === PROMOTION_DIALOG_RESULT_TYPE.pieceSelected) userMove(event.squareFrom, event.squareTo, result.piece.charAt(1));
          else board.setPosition(line.fen(), true);
        });
        return true;
      }
      userMove(event.squareFrom, event.squareTo);
      return true;
    }
    case INPUT_EVENT_TYPE.moveInputCanceled:
      board.removeMarkers(MARKER_TYPE.dot);
      return true;
    default:
      return true;
  }
});

$('moves').onclick = (event) => {
  const move = event.target.closest('.move');
  if (move) goTo(Number(move.dataset.ply));
};
for (const [id, step] of [['nav-first', () => 0], ['nav-back', () => line.cursor - 1], ['nav-forward', () => line.cursor + 1], ['nav-last', () => line.length]])
  $(id).onclick = () => goTo(step());
document.addEventListener('keydown', (event) => {
  if (event.target.closest('input, textarea, select') || event.altKey || event.ctrlKey || event.metaKey) return;
  const steps = { ArrowLeft: line.cursor - 1, ArrowRight: line.cursor + 1, Home: 0, End: line.length };
  if (!(event.key in steps)) return;
  event.preventDefault();
  goTo(steps[event.key]);
});
// A click on a move of a line or of the ranked view plays the moves up to it.
for (const id of ['lines', 'ranked']) {
  $(id).onclick = (event) => {
    const move = event.target.closest('button.pv-move');
    if (!move || state.mode !== 'analysis' || state.reviewing || state.searchFen !== line.fen()) return;
    playMoves(move.dataset.moves.split(' '));
  };
}

$('new-white').onclick = () => newGame(true);
$('new-black').onclick = () => newGame(false);
$('flip').onclick = async () => {
  await board.setOrientation(board.getOrientation() === COLOR.white ? COLOR.black : COLOR.white);
  renderClocks();
  renderEvalBar(state.searchFen === line.fen() ? state.search : null);
  save();
};
$('takeback').onclick = () => {
  stopEngineWork();
  if (state.mode === 'game') {
    // Back to the player's turn, with at least one of the player's moves undone.
    if (line.length && endWhiteToMove() === state.playerWhite) line.cut(line.length - 1);
    if (line.length && endWhiteToMove() !== state.playerWhite) line.cut(line.length - 1);
    if (!state.over.includes('time')) state.over = '';
  } else if (line.length) {
    line.cut(line.length - 1);
  }
  line.goTo(line.length);
  dropAfter(line.length);
  render();
  setStatus(state.over || (state.mode === 'game' ? 'Your move.' : ''));
  engineMove();
};
$('analyse').onclick = startAnalysis;
$('stop').onclick = () => {
  if (state.reviewing) {
    state.reviewStop = true;
    engine.cancel();
  } else {
    // The search answers with its best move; nothing after the click starts another.
    state.analysing = false;
    engine.stop();
  }
  render();
};
$('review').onclick = startReview;
$('level').onchange = () => {
  state.level = Number($('level').value);
  renderClocks();
  save();
};
for (const id of ['multipv', 'rank-all']) {
  $(id).onchange = () => {
    if (state.analysing) analyse();
    else renderEngine();
    save();
  };
}
$('setup').onclick = () => {
  const fen = $('fen').value.trim();
  try {
    new GameLine(fen);
  } catch (error) {
    setStatus(`Not a position: ${error.message}`);
    return;
  }
  newGame(state.playerWhite, fen);
};
$('load-pgn').onclick = () => loadPgn($('pgn-input').value);
$('pgn-file').onchange = async (event) => {
  const file = event.target.files[0];
  if (file) loadPgn(await file.text());
  event.target.value = '';
};
$('copy-pgn').onclick = () => exportText(gamePgn());
$('copy-fen').onclick = () => exportText(line.fen());

engine.onSend = (text) => {
  sentLines.push(text);
  if (sentLines.length > 400) sentLines.splice(0, 200);
};
engine.onError = (text) => setStatus(`The engine stopped: ${text}`);
engine.onReady = () => {
  if (engineReady) return;
  engineReady = true;
  document.body.dataset.engine = 'ready';
  if (!restored) {
    newGame(true);
    return;
  }
  engine.newGame();
  render();
  setStatus(state.over || (state.mode === 'game' ? (engineToMove() ? '' : 'Your move.') : 'The game of your last visit.'));
  engineMove();
};

fillLevels($('level'));
const restored = restore();
state.lastTick = performance.now();
setInterval(tick, 100);
render();

// The site's files cached for use without a network (sw.js, written by the build).
if ('serviceWorker' in navigator && window.isSecureContext) {
  navigator.serviceWorker.register('sw.js').catch((error) => console.warn(`no offline copy: ${error.message}`));
}

// Read-only access for the browser test.
window.korvanePage = {
  fen: () => line.fen(),
  boardFen: () => board.getPosition(),
  history: () => line.moves.map((m) => m.san),
  cursor: () => line.cursor,
  legalMoves: () => line.board().moves({ verbose: true }).map((m) => m.lan),
  playerToMove: () => canMove(),
  clocks: () => ({ ...state.clock }),
  over: () => state.over,
  sent: () => sentLines.slice(),
  reviewing: () => state.reviewing,
};
