// The page: play Korvane at a level, analyse with it, rank every move, review a game. GameLine keeps
// the game (chess.js for rules, SAN and FEN), cm-chessboard shows it and takes the moves, the engine
// runs in a Web Worker (and a review adds more of them).
import { Chessboard, COLOR, INPUT_EVENT_TYPE } from 'cm-chessboard/src/Chessboard.js';
import { Arrows } from 'cm-chessboard/src/extensions/arrows/Arrows.js';
import { Markers, MARKER_TYPE } from 'cm-chessboard/src/extensions/markers/Markers.js';
import { PromotionDialog, PROMOTION_DIALOG_RESULT_TYPE } from 'cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js';
import { readNote, writeNote } from './annotations.js';
import { drawChart } from './chart.js';
import { readFen } from './fen.js';
import { GameLine, START_FEN, uciMove } from './game-line.js';
import { FULL_STRENGTH, fillLevels, knownLevel, levelLabel, nearestLevel, skillOption } from './levels.js';
import { numbered, sanLine, sanOf } from './notation.js';
import { showArrows, showEvalBar } from './overlays.js';
import { readPgn, writePgn } from './pgn.js';
import { MARKS, REVIEW_BUDGETS, markOf, reviewGame } from './review.js';
import { forWhite, scoreText, winChance } from './score.js';
import { SearchLines, byValue } from './search-lines.js';
import { loadState, saveState } from './storage.js';
import { EngineRefusal, UciClient } from './uci-client.js';

const $ = (id) => document.getElementById(id);
const ENGINE_URL = 'engine/korvane-worker.js';
// Engine workers: from 1 to the machine's cores, all but one by default.
const CORES = Math.max(1, navigator.hardwareConcurrency || 1);
const DEFAULT_WORKERS = Math.max(1, CORES - 1);

const state = {
  mode: 'game', // 'game' against Korvane, or 'analysis' (moves for both sides)
  playerWhite: true,
  control: parseControl($('control').value),
  level: FULL_STRENGTH,
  clock: { w: 0, b: 0 },
  lastTick: 0,
  over: '',
  workers: DEFAULT_WORKERS,
  scores: [], // scores[ply]: White's view of Korvane's score after its move that made `ply` moves
  verdicts: [], // verdicts[i]: the review's verdict on move i (from review.js's judge, or read from a PGN)
  notes: [], // notes[i]: what a PGN carried with move i beside a verdict: {nags, text}, written back
  paused: null, // the game against Korvane set aside by an analysis or a review, to go back to
  analysing: false,
  reviewing: false,
  reviewStop: false,
  reviewSearches: new Map(), // ply -> the depth reached, for the positions under review
  followReview: true, // the board shows the move under review until the player steps elsewhere
  search: null, // the SearchLines of the search shown, and searchFen, the position it searches
  searchFen: '',
};
let line = new GameLine();
const engine = new UciClient(ENGINE_URL);
const reviewers = []; // the engine workers a review uses beside `engine`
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
  $('resume').hidden = !state.paused;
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
      if (verdict.best) {
        button.append(element('small', 'better', ` ${sanOf(line.fen(i), verdict.best.uci)}`));
        button.title = `${mark.name}: ${sanOf(line.fen(i), verdict.best.uci)} was best`;
      } else button.title = mark.name;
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
  const value = verdict.white ? scoreText(verdict.white) : move.san.endsWith('#') ? 'mate' : '';
  const depth = verdict.depth ? ` (depth ${verdict.depth}${verdict.shallow ? ', too shallow to judge the move' : ''})` : '';
  const mark = markOf(verdict.mark);
  if (!mark) {
    const words = [{ best: 'best', only: 'the only move' }[verdict.kind], value && `${value}${depth}`].filter(Boolean);
    const others = verdict.kind === 'only' ? ' Every other move was a mistake or worse.' : '';
    note.textContent = `${label} ${words.join(', ')}.${others}`;
    return;
  }
  const percent = (score) => `${Math.round(winChance(score) * 100)}%`;
  const chances = verdict.best?.score ? ` (winning chances ${percent(verdict.best.score)} → ${percent(verdict.played)})` : '';
  let better = '';
  if (verdict.best?.pv) {
    better = ` Better: ${numbered(before, sanLine(before, verdict.best.pv, 6)).join(' ')} (${scoreText(forWhite(verdict.best.score, move.white))}).`;
  } else if (verdict.best) better = ` ${sanOf(before, verdict.best.uci)} was best.`;
  note.textContent = `${label} ${mark.name}${value ? `, ${value}` : ''}${chances}.${better}`;
}

function chartPoints() {
  if (state.verdicts.some(Boolean)) {
    const mates = (i) => line.moves[i].san.endsWith('#') && { kind: 'mate', value: line.moves[i].white ? 1 : -1 };
    return state.verdicts.map((v, i) => v && (v.white || mates(i)) && { ply: i + 1, score: v.white || mates(i), mark: v.mark })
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
    const who = engineSide ? ` · Korvane, ${levelLabel(state.level).toLowerCase()}` : ' · you';
    clock.querySelector('.clock-name').textContent = (white ? 'White' : 'Black') + (state.mode === 'game' ? who : '');
    clock.querySelector('.clock-time').textContent = timed ? formatClock(state.clock[side]) : '–';
    clock.dataset.side = side;
    clock.classList.toggle('running', clocksRun() && line.end.turn() === side);
    clock.classList.toggle('flagged', state.clock[side] <= 0 && timed);
  }
}

function setStatus(text) {
  $('status').textContent = text;
}

// The clocks of a timed game run from its first move on, until it ends.
const clocksRun = () => state.mode === 'game' && !state.control.depth && !state.over && line.length > 0;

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
  view.hidden = !$('rank-all').checked || state.mode !== 'analysis' || state.reviewing;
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
  byValue(block).forEach((entry, k) => {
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

// The review's verdicts, a PGN's notes and Korvane's scores past `ply` moves no longer belong to the line.
function dropAfter(ply) {
  state.verdicts.length = Math.min(state.verdicts.length, ply);
  state.notes.length = Math.min(state.notes.length, ply);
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
  let best;
  try {
    best = await engine.search({
      position: line.positionCommand(line.length), go, options: { MultiPV: 1, Threads: state.workers, ...skillOption(state.level) },
      onInfo: (info) => { search.add(info); scheduleEngine(); },
    });
  } catch (error) {
    if (!(error instanceof EngineRefusal)) throw error;
    // No move can come: the game stops here, clocks and all, with the position on the board.
    if (line.fen(line.length) === fen) stopGame(`Korvane refused this position (${error.message}); set up another one or start a new game`);
    return;
  }
  if (best === null || state.over || state.mode !== 'game' || line.fen(line.length) !== fen) return;
  line.goTo(line.length);
  let move;
  try {
    move = play(uciMove(best));
  } catch {
    stopGame(`Korvane answered ${best}, which is not a legal move here; the game stops`);
    return;
  }
  if (search.best) state.scores[line.length] = forWhite(search.best.score, whiteToMove(fen));
  render();
  if (!checkGameEnd()) setStatus(`Korvane played ${move.san}. Your move.`);
}

function stopGame(reason) {
  state.over = reason;
  state.search = null;
  setStatus(`${reason}.`);
  render();
}

function showSearch(search, fen) {
  state.search = search;
  state.searchFen = fen;
  rankedBlock = null;
  renderEngine();
}

function stopEngineWork() {
  engine.cancel();
  for (const reviewer of reviewers) reviewer.cancel();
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
  state.notes = [];
  state.paused = null;
  line = new GameLine(startFen);
  board.setOrientation(playerWhite ? COLOR.white : COLOR.black);
  render();
  setStatus(engineToMove() ? '' : 'Your move.');
  engineMove();
}

// An analysis or a review during a game against Korvane sets the game aside, clocks stopped, and works
// on a copy of it: "Back to the game" returns to the game as it stood.
function leaveGame() {
  if (state.mode === 'game' && !state.over) {
    state.paused = {
      line: line.toJSON(), clock: { ...state.clock }, scores: state.scores.slice(), playerWhite: state.playerWhite,
      control: $('control').value, level: state.level,
    };
    line = GameLine.from(state.paused.line);
  }
  state.mode = 'analysis';
}

function resumeGame() {
  const paused = state.paused;
  if (!paused) return;
  stopEngineWork();
  const analysed = line;
  line = GameLine.from(paused.line);
  line.goTo(line.length);
  // The review's verdicts hold for the moves the game and the analysed copy still share.
  let shared = 0;
  while (shared < Math.min(line.length, analysed.length) && line.moves[shared].uci === analysed.moves[shared].uci) shared += 1;
  dropAfter(shared);
  $('control').value = paused.control;
  Object.assign(state, {
    mode: 'game', playerWhite: paused.playerWhite, control: parseControl(paused.control), level: paused.level,
    clock: { ...paused.clock }, scores: paused.scores, over: '', paused: null,
  });
  $('level').value = String(state.level);
  board.setOrientation(state.playerWhite ? COLOR.white : COLOR.black);
  state.lastTick = performance.now();
  render();
  if (!checkGameEnd()) setStatus(engineToMove() ? '' : 'Your move.');
  engineMove();
}

function tick() {
  const now = performance.now();
  const elapsed = now - state.lastTick;
  state.lastTick = now;
  if (!clocksRun() || !engineReady) return;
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
  leaveGame();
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
    position: line.positionCommand(), go: 'infinite', options: { MultiPV: wanted, Threads: state.workers, ...skillOption(FULL_STRENGTH) },
    onInfo: (info) => { search.add(info); scheduleEngine(); },
  }).then((best) => {
    if (best === null || state.search !== search) return;
    state.analysing = false;
    const top = search.shown(1)[0];
    setStatus(`Analysis stopped: best ${sanOf(fen, top?.pv[0] || best)} ${top ? scoreText(forWhite(top.score, whiteToMove(fen))) : ''}`);
    render();
  }, (error) => {
    if (!(error instanceof EngineRefusal) || state.search !== search) return;
    state.analysing = false;
    state.search = null;
    setStatus(`Korvane refused this position: ${error.message}.`);
    render();
  });
  render();
}

// ---- Review ----

// The engines for a review of `count` at once: the page's own and as many more workers as needed.
function reviewEngines(count) {
  while (reviewers.length > count - 1) reviewers.pop().terminate();
  while (reviewers.length < count - 1) {
    const reviewer = new UciClient(ENGINE_URL);
    reviewer.onError = (text) => setReviewStatus(`A review engine stopped: ${text}`);
    reviewers.push(reviewer);
  }
  return [engine, ...reviewers];
}

async function startReview() {
  if (!engineReady || !line.length) return;
  stopEngineWork();
  leaveGame();
  state.reviewing = true;
  state.reviewStop = false;
  state.followReview = true;
  state.verdicts = [];
  state.reviewSearches.clear();
  const reviewed = line;
  const moves = line.moves.slice();
  const started = performance.now();
  setReviewStatus('Reviewing…');
  render();
  const result = await reviewGame({
    startFen: line.startFen, moves, engines: reviewEngines(state.workers),
    budget: REVIEW_BUDGETS[$('review-limit').value] || REVIEW_BUDGETS.standard,
    shouldStop: () => state.reviewStop,
    onSearch: (ply, depth) => {
      state.reviewSearches.set(ply, depth);
      followReview();
      scheduleReviewStatus();
    },
    onMove: (ply, verdict) => {
      state.reviewSearches.delete(ply);
      state.verdicts[ply] = verdict;
      followReview();
      render();
    },
  });
  state.reviewing = false;
  state.reviewSearches.clear();
  if (line !== reviewed) return; // a new game or a loaded one ended the review
  const seconds = ((performance.now() - started) / 1000).toFixed(0);
  const reviewedMoves = state.verdicts.filter(Boolean).length;
  const bySide = (white) => state.verdicts.filter((v, i) => v && moves[i].white === white).length;
  setReviewStatus(result.error ? `Review stopped: ${result.error}.`
    : reviewedMoves === moves.length ? `Review done in ${seconds} s.`
      : `Review stopped: ${bySide(true)} of White's moves and ${bySide(false)} of Black's were reviewed; they keep their verdicts.`);
  render();
}

// The board shows the earliest move under review, as played, until the player steps elsewhere.
function followReview() {
  if (!state.followReview) return;
  const plies = [...state.reviewSearches.keys()];
  if (!plies.length) return;
  const ply = Math.min(...plies) + 1;
  if (ply === line.cursor) return;
  line.goTo(ply);
  render();
}

function setReviewStatus(text) {
  $('review-status').textContent = text;
}

// The review's progress: each position under review with the depth it has reached.
let reviewTimer = 0;
function scheduleReviewStatus() {
  if (!reviewTimer) reviewTimer = setTimeout(() => { reviewTimer = 0; renderReviewStatus(); }, 150);
}

function renderReviewStatus() {
  if (!state.reviewing) return;
  const searches = [...state.reviewSearches].sort((a, b) => a[0] - b[0])
    .map(([ply, depth]) => `${numbered(line.fen(ply), [line.moves[ply].san])[0]} at depth ${depth}`);
  setReviewStatus(`Reviewing ${searches.join(', ') || '…'} (${line.fullMoves} moves in the game).`);
  for (const button of $('moves').querySelectorAll('.move')) button.classList.toggle('under-review', state.reviewSearches.has(Number(button.dataset.ply) - 1));
}

// The review's progress bar (the moves reviewed of the game's) and its marks.
function renderReview() {
  const reviewed = state.verdicts.filter(Boolean).length;
  const progress = $('review-progress');
  progress.hidden = !state.reviewing && !reviewed;
  progress.max = Math.max(1, line.length);
  progress.value = reviewed;
  $('review-summary').textContent = reviewed ? reviewSummary() : '';
  if (state.reviewing) renderReviewStatus();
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
  const notes = line.moves.map((move, i) => writeNote(state.verdicts[i], line.fen(i), state.notes[i]));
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
  leaveGame();
  line = new GameLine(game.startFen, game.headers);
  for (const san of game.moves) line.play(san);
  state.over = '';
  state.scores = [];
  state.verdicts = [];
  state.notes = [];
  // A game reviewed before comes back with its evaluations and marks.
  game.notes.forEach((note, i) => {
    const { verdict, kept } = readNote(note, line.fen(i));
    if (verdict) state.verdicts[i] = verdict;
    if (kept.nags.length || kept.text) state.notes[i] = kept;
  });
  render();
  const players = game.headers.White || game.headers.Black ? `${game.headers.White || '?'} – ${game.headers.Black || '?'}, ` : '';
  const count = line.fullMoves;
  const review = state.verdicts.some(Boolean) ? ', with its evaluations and marks' : '';
  setReviewStatus('');
  setStatus(`Loaded ${players}${count} ${count === 1 ? 'move' : 'moves'}${review}${game.more ? ' (the first game of the text)' : ''}.`);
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
    notes: state.notes, paused: state.paused, workers: state.workers,
    orientation: board.getOrientation(), lines: $('multipv').value, rankAll: $('rank-all').checked,
    reviewLimit: $('review-limit').value,
  });
}

// The game and settings of the last visit; false when there are none to restore.
function restore() {
  let saved;
  let paused = null;
  try {
    saved = loadState();
    if (!saved) return false;
    // A start position kept by an older page may be one the engine refuses.
    for (const kept of [saved.line, saved.paused?.line]) if (kept?.startFen) readFen(kept.startFen);
    line = GameLine.from(saved.line);
    if (saved.paused) {
      GameLine.from(saved.paused.line);
      paused = saved.paused;
    }
  } catch (error) {
    setStatus(`The saved game could not be restored: ${error.message.replace(/\.$/, '')}.`);
    return false;
  }
  const workers = Math.min(CORES, Math.max(1, Math.round(Number(saved.workers)) || DEFAULT_WORKERS));
  for (const [id, value] of [['control', saved.control], ['multipv', saved.lines], ['review-limit', saved.reviewLimit], ['workers', String(workers)]])
    if ([...$(id).options].some((option) => option.value === value)) $(id).value = value;
  $('rank-all').checked = Boolean(saved.rankAll);
  Object.assign(state, {
    mode: saved.mode === 'game' ? 'game' : 'analysis',
    playerWhite: saved.playerWhite !== false,
    control: parseControl($('control').value),
    level: knownLevel(saved.level ?? FULL_STRENGTH),
    workers: Number($('workers').value),
    clock: { w: Number(saved.clock?.w) || 0, b: Number(saved.clock?.b) || 0 },
    over: typeof saved.over === 'string' ? saved.over : '',
    scores: Array.isArray(saved.scores) ? saved.scores.slice(0, line.length + 1) : [],
    verdicts: Array.isArray(saved.verdicts) ? saved.verdicts.slice(0, line.length) : [],
    notes: Array.isArray(saved.notes) ? saved.notes.slice(0, line.length) : [],
    paused,
  });
  if (paused) paused.level = knownLevel(paused.level);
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

// Shows the position after `ply` moves, where the player asks; the analysis follows, and a review
// no longer moves the board.
function goTo(ply) {
  if (ply === line.cursor || ply < 0 || ply > line.length) return;
  state.followReview = false;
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
      // Played once the board has moved the piece itself, right after this returns: a redraw before
      // that would leave the board's own move without its piece.
      setTimeout(() => userMove(event.squareFrom, event.squareTo));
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
$('resume').onclick = resumeGame;
$('stop').onclick = () => {
  if (state.reviewing) {
    state.reviewStop = true;
    engine.cancel();
    for (const reviewer of reviewers) reviewer.cancel();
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
  $('rating').value = '';
  renderClocks();
  save();
};
// A rating picks the level whose rating is nearest.
$('rating').onchange = () => {
  const rating = Number($('rating').value);
  if ($('rating').value.trim() === '' || !Number.isFinite(rating)) return;
  state.level = nearestLevel(rating);
  $('level').value = String(state.level);
  setStatus(`${levelLabel(state.level)} is the nearest to ${rating}.`);
  renderClocks();
  save();
};
$('workers').onchange = () => {
  state.workers = Number($('workers').value);
  if (state.analysing) analyse();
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
  let fen;
  try {
    fen = readFen($('fen').value);
  } catch (error) {
    setStatus(`This position cannot be set up: ${error.message} The board keeps its position.`);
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
for (let count = 1; count <= CORES; ++count) $('workers').append(new Option(String(count), String(count), false, count === DEFAULT_WORKERS));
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
  mode: () => state.mode,
  verdicts: () => state.verdicts.map((v) => v && { mark: v.mark, kind: v.kind, white: v.white, depth: v.depth }),
};
