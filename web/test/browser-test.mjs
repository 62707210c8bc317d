// The page in headless Chromium, served from 127.0.0.1 with no special headers:
// - a short game against Korvane at 1+0 (moves by drag and by click, no console warning), its moves
//   checked with chess.js, the clocks still until the first move and running after it, the PGN copied;
// - an analysis during a game, and back to the game as it stood;
// - an analysis with three lines in order of value and their arrows and the evaluation bar, the page
//   answering its timers meanwhile, a click on a line's move, then stopped; every legal move ranked;
// - an illegal position refused in a player's words with the board kept; a position set up from FEN, a
//   promotion chosen, the FEN copied, the board flipped;
// - a PGN that cannot be read, then a game pasted and reviewed (a review stopped and kept, a whole
//   review with the defaults within its bound, the blunder marked, the PGN exported with its
//   evaluations and read back with its marks), the moves stepped through;
// - a reload with the network cut (the service worker's copy), the game still on the board;
// - a game at level 1 picked by rating; the page at 390 x 844 with a move made by touch and the moves
//   in view.
// Prints a transcript and writes screenshots to SHOT_DIR; exits 1 on any fault.
//   node browser-test.mjs SITE_DIR SHOT_DIR
import { Chess } from 'chess.js';
import { join } from 'node:path';
import { launch, openPage as open, serve, waitFor as waitOn } from './browser.mjs';

const [site, shots] = process.argv.slice(2);
if (!site || !shots) {
  console.error('usage: node browser-test.mjs SITE_DIR SHOT_DIR');
  process.exit(2);
}
const server = await serve(site);
const url = server.url;

const faults = [];
const fault = (text) => { faults.push(text); console.log(`FAULT: ${text}`); };
const check = (ok, text) => { if (!ok) fault(text); };
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// A screenshot of the page from its top (or the whole page), once the board has finished moving its
// pieces.
async function snap(page, name, fullPage = false) {
  await pause(600);
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: join(shots, name), fullPage });
}
const chromium = await launch();
const browser = chromium.browser;

// Every wait is bounded; generous, since the machine may be loaded.
const waitFor = (page, what, test, ms = 30000, ...args) => waitOn(page, what, test, { ms, fault, shotDir: shots }, ...args);
const openPage = (viewport) => open(browser, viewport, fault);

const text = (page, selector) => page.$eval(selector, (e) => e.textContent);
const status = (page) => text(page, '#status');
const pageCall = (page, name) => page.evaluate((n) => window.korvanePage[n](), name);

// The centre of a square, read in one go: the board redraws its squares when it turns.
async function square(page, name) {
  await waitFor(page, `the square ${name}`, (n) => {
    const rect = document.querySelector(`#board rect[data-square="${n}"]`);
    return rect && rect.getBoundingClientRect().width > 0;
  }, 5000, name);
  return page.evaluate((n) => {
    const box = document.querySelector(`#board rect[data-square="${n}"]`).getBoundingClientRect();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  }, name);
}

// A move on the board: 'click' (two clicks), 'drag' or 'tap' (two taps on a touch screen).
async function moveOnBoard(page, move, how) {
  await page.$eval('#board', (board) => board.scrollIntoView({ block: 'nearest' }));
  const from = await square(page, move.slice(0, 2));
  const to = await square(page, move.slice(2, 4));
  if (how === 'drag') {
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move((from.x + to.x) / 2, (from.y + to.y) / 2, { steps: 5 });
    await page.mouse.move(to.x, to.y, { steps: 5 });
    await page.mouse.up();
  } else if (how === 'tap') {
    await page.touchscreen.tap(from.x, from.y);
    await page.touchscreen.tap(to.x, to.y);
  } else {
    await page.mouse.click(from.x, from.y);
    await page.mouse.click(to.x, to.y);
  }
}

// Plays the player's moves (or another legal move where one is not legal) against Korvane, checking
// every move of both sides with chess.js on the board and in the move list.
async function playAgainstKorvane(page, playerMoves, how = () => 'click') {
  const referee = new Chess();
  for (let turn = 0; turn < playerMoves.length; ++turn) {
    await waitFor(page, 'the player to move', () => window.korvanePage.playerToMove() || window.korvanePage.over());
    if (await pageCall(page, 'over')) break;
    const legal = await pageCall(page, 'legalMoves');
    const move = legal.includes(playerMoves[turn]) ? playerMoves[turn] : legal.find((m) => m.length === 4);
    await moveOnBoard(page, move, how(turn));
    const plies = referee.history().length;
    await waitFor(page, `the move ${move} in the move list`, (n) => Number(document.getElementById('moves').dataset.plies) >= n, 10000, plies + 1);
    referee.move({ from: move.slice(0, 2), to: move.slice(2, 4) });
    await waitFor(page, "Korvane's reply", (n) => Number(document.getElementById('moves').dataset.plies) >= n ||
      window.korvanePage.over(), 30000, plies + 2);
    const history = await pageCall(page, 'history');
    const reply = history[plies + 1];
    if (reply) {
      try {
        referee.move(reply);
      } catch {
        fault(`Korvane's move ${reply} is not legal after ${referee.history().join(' ')}`);
        break;
      }
    }
    await pause(400); // the board's animation
    const [fen, boardFen] = await page.evaluate(() => [window.korvanePage.fen(), window.korvanePage.boardFen()]);
    check(fen === referee.fen(), `the page's game ${fen} is not the referee's ${referee.fen()}`);
    check(boardFen === referee.fen().split(' ')[0], `the board shows ${boardFen}, not ${referee.fen().split(' ')[0]}`);
    const clocks = await page.$$eval('.clock', (all) => all.map((c) => c.textContent).join(' | '));
    console.log(`${Math.floor(plies / 2) + 1}. ${history[plies]} ${reply || ''}    clocks: ${clocks}`);
  }
  return referee;
}

// The longest gap between 50 ms timer ticks on the page over 1.5 s: the page must not freeze.
async function longestGap(page) {
  return page.evaluate(() => new Promise((resolve) => {
    let last = performance.now();
    let longest = 0;
    const timer = setInterval(() => {
      const now = performance.now();
      longest = Math.max(longest, now - last);
      last = now;
    }, 50);
    setTimeout(() => { clearInterval(timer); resolve(longest); }, 1500);
  }));
}

async function checkResponsive(page, what) {
  const gap = await longestGap(page);
  console.log(`longest gap between 50 ms ticks on the page during ${what}: ${gap.toFixed(0)} ms`);
  check(gap <= 1000, `the page froze for ${gap.toFixed(0)} ms during ${what}`);
}

async function stopAnalysis(page) {
  await page.click('#stop');
  await waitFor(page, 'the analysis to stop', () => document.getElementById('status').textContent.startsWith('Analysis stopped'), 15000);
}

async function setFen(page, fen) {
  await page.$eval('#fen', (input, value) => { input.value = value; }, fen);
  await page.click('#setup');
}

async function loadPgn(page, pgn) {
  await page.$eval('#pgn-input', (area, value) => { area.value = value; }, pgn);
  await page.click('#load-pgn');
}

// The marks of the move list and the chart's dots, as one text.
const marksShown = (page) => page.evaluate(() => [...document.querySelectorAll('#moves .move')]
  .map((m) => `${m.dataset.ply}:${m.querySelector('.mark')?.textContent || ''}`).join(' ') +
  ` | chart ${document.getElementById('chart').dataset.points} points, ${document.getElementById('chart').dataset.marks} marks`);

// A game of ten moves with a planted blunder: 3. Qxe5+ gives the queen for a pawn.
const REVIEWED = `[Event "Review test"]
[White "Careless"]
[Black "Careful"]

1. e4 e5 2. Qh5 Nc6 3. Qxe5+ Nxe5 4. d4 Ng6 5. Nf3 Nf6 6. Bd3 Bc5 7. O-O O-O 8. Nc3 d6
9. Bg5 h6 10. Bxf6 Qxf6 *`;
const REVIEWED_MOVES = 'e4 e5 Qh5 Nc6 Qxe5+ Nxe5 d4 Ng6 Nf3 Nf6 Bd3 Bc5 O-O O-O Nc3 d6 Bg5 h6 Bxf6 Qxf6';
const BLUNDER_PLY = 5;
// A review with the defaults takes at most 9 s a position (4.5 s, twice that for a position that has
// not reached the depth a mark needs) for each of the 20 positions on one engine worker, whatever the
// machine's load, and the page's own work besides.
const REVIEW_BOUND_MS = 20 * 9000 + 45000;

try {
  const page = await openPage({ width: 1100, height: 900 });
  await page.goto(url);
  await waitFor(page, 'the engine', () => document.body.dataset.engine === 'ready');
  console.log(`page ${url} loaded; cross-origin isolated: ${await page.evaluate(() => self.crossOriginIsolated === true)}`);

  // ---- A game at 1+0: the clocks wait for the first move ----
  await page.select('#control', '1+0');
  await page.click('#new-white');
  await pause(1500);
  const still = await page.evaluate(() => [window.korvanePage.clocks(), document.querySelectorAll('.clock.running').length]);
  console.log(`before the first move: clocks ${JSON.stringify(still[0])}, ${still[1]} running`);
  check(still[0].w === 60000 && still[0].b === 60000 && still[1] === 0, 'a clock ran before the first move');
  const referee = await playAgainstKorvane(page, ['e2e4', 'g1f3', 'f1c4', 'd2d3', 'b1c3', 'c1e3'],
    (turn) => (turn === Number(process.env.DRAG_TURN ?? 0) ? 'drag' : 'click'));
  const clocks = await pageCall(page, 'clocks');
  check(clocks.w < 60000 && clocks.b < 60000, `the clocks did not both run: ${JSON.stringify(clocks)}`);
  console.log(`move list on the page: ${await page.$$eval('#moves li', (all) => all.map((li) => li.textContent).join(' | '))}`);
  check(await page.$eval('#chart', (chart) => chart.dataset.points !== '0'), 'the score chart is empty');
  await page.click('#copy-pgn');
  const pgn = await page.$eval('#export', (area) => area.value);
  check(pgn.includes('[White "Player"]') && pgn.includes(`1. ${referee.history()[0]} ${referee.history()[1]}`), `Copy PGN gave '${pgn}'`);

  // ---- Analyse during a game, then back to the game as it stood ----
  if (!await pageCall(page, 'over')) {
    await waitFor(page, 'the player to move', () => window.korvanePage.playerToMove());
    const game = await pageCall(page, 'history');
    await page.click('#analyse');
    await waitFor(page, 'a line of the analysis', () => document.querySelectorAll('#lines li').length >= 1, 60000);
    const clocksBefore = await pageCall(page, 'clocks');
    const first = await page.$eval('#lines li:first-child .pv-move', (move) => { move.click(); return move.dataset.moves; });
    await waitFor(page, 'the analysis move played', (n) => window.korvanePage.history().length === n, 5000, game.length + 1);
    await pause(1000);
    const clocksAfter = await pageCall(page, 'clocks');
    check(JSON.stringify(clocksAfter) === JSON.stringify(clocksBefore), `the clocks ran during the analysis: ${JSON.stringify(clocksBefore)}, then ${JSON.stringify(clocksAfter)}`);
    await page.click('#resume');
    await waitFor(page, 'the game again', () => window.korvanePage.mode() === 'game' && window.korvanePage.playerToMove(), 10000);
    const back = await pageCall(page, 'history');
    console.log(`analysed the game (played ${first} there), then back to it: ${back.length} moves, player to move`);
    check(JSON.stringify(back) === JSON.stringify(game), `back in the game, its moves changed: ${back.join(' ')}`);
    check(await page.$eval('#resume', (button) => button.hidden), 'Back to the game still shows in the game');
  }

  // ---- Analysis: three lines with arrows, a click on a line's move, the bar ----
  // On a set position with many moves, White (the player) to move: the game just played may end in a
  // position with fewer than three legal moves, and its moves depend on the engine's time.
  await page.$eval('#fen', (input) => { input.value = 'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3'; });
  await page.click('#setup');
  await page.select('#multipv', '3');
  await page.click('#analyse');
  await waitFor(page, 'three lines and three arrows', () => document.querySelectorAll('#lines li').length === 3 &&
    document.querySelectorAll('#board .arrows g.arrow').length === 3, 60000);
  await checkResponsive(page, 'the analysis');
  const values = await page.$$eval('#lines li .score', (all) => all.map((score) => score.textContent));
  const worth = (text) => (text.startsWith('#') ? Math.sign(Number(text.slice(1))) * (1e6 - Math.abs(Number(text.slice(1)))) : Number(text) * 100);
  console.log(`lines' values: ${values.join(' ')}`);
  check(values.every((v, i) => i === 0 || worth(values[i - 1]) >= worth(v)), `the lines are not in order of value (White to move): ${values.join(' ')}`);
  check((await pageCall(page, 'sent')).some((l) => /^setoption name Threads value \d+$/.test(l)), 'the engine workers were not sent as Threads');
  const arrows = await page.$$eval('#board .arrows g.arrow', (all) => all.map((a) => `${a.dataset.arrow} ${a.getAttribute('class')}`));
  console.log(`arrows: ${arrows.join(', ')}`);
  check(arrows.filter((a) => a.includes('arrow-best')).length === 1, 'not exactly one arrow for the best move');
  const bar = await page.$eval('#evalbar', (e) => e.dataset.score);
  console.log(`evaluation bar: ${bar}`);
  check(/^([+-]?\d+\.\d\d|#-?\d+)$/.test(bar), `the evaluation bar shows '${bar}'`);
  await snap(page, 'analysis.png');
  // The second move of the first line: both of its moves are played, and the analysis follows.
  const before = (await pageCall(page, 'history')).length;
  const clicked = await page.$eval('#lines li:first-child .pv-move:nth-of-type(2)', (move) => {
    move.click();
    return move.dataset.moves;
  });
  await waitFor(page, 'the line played up to the clicked move', (n) => window.korvanePage.history().length === n, 5000, before + 2);
  console.log(`clicked the line's moves ${clicked}: ${(await pageCall(page, 'history')).slice(before).join(' ')}`);
  // The lines shown belong to the position on the board: the analysis followed the moves.
  await waitFor(page, 'the lines of the new position', () => document.querySelectorAll('#lines li').length === 3, 60000);
  await stopAnalysis(page);
  for (const line of await page.$$eval('#lines li', (all) => all.map((li) => li.textContent))) console.log(`  ${line}`);
  console.log(`${await text(page, '#thinking')}\n${await status(page)}`);
  const sentAfterStop = (await pageCall(page, 'sent')).length;
  await pause(500);
  check((await pageCall(page, 'sent')).length === sentAfterStop, 'the page went on sending after the analysis stopped');

  // ---- Every move ranked ----
  await page.click('#rank-all');
  await page.click('#analyse');
  const legalCount = (await pageCall(page, 'legalMoves')).length;
  await waitFor(page, `all ${legalCount} moves ranked`, (n) => document.querySelectorAll('#ranked tbody tr').length === n, 60000, legalCount);
  check((await pageCall(page, 'sent')).includes(`setoption name MultiPV value ${legalCount}`), 'MultiPV was not set to the number of legal moves');
  await checkResponsive(page, 'the ranking of every move');
  await snap(page, 'ranked.png');
  const ranked = await page.$$eval('#ranked tbody tr', (rows) => rows.map((r) => r.textContent));
  console.log(`ranked: ${ranked.length} of ${legalCount} legal moves; first ${ranked[0]}; last ${ranked.at(-1)}`);
  await stopAnalysis(page);
  await page.click('#rank-all');

  // ---- An illegal set-up refused, the board kept; a FEN that is not one ----
  const kept = await pageCall(page, 'fen');
  for (const [fen, words] of [['k7/8/8/8/8/8/8/K5q1 b - - 0 1', 'the side not to move can never be in check'],
    ['garbage', 'A FEN has 4 to 6 parts']]) {
    await setFen(page, fen);
    await pause(300);
    const said = await status(page);
    console.log(`set up ${fen}: ${said}`);
    check(said.includes(words), `the set-up ${fen} was not refused with '${words}': ${said}`);
    check(await pageCall(page, 'fen') === kept && await pageCall(page, 'boardFen') === kept.split(' ')[0], `the set-up ${fen} changed the board`);
    if (fen.startsWith('k7')) {
      await snap(page, 'refused.png', true);
    }
  }

  // ---- Set up from FEN, promote to a knight through the dialog, copy the FEN, flip the board ----
  await page.select('#control', 'd2');
  await setFen(page, '8/P6k/8/8/8/8/7P/K7 w - - 0 1');
  await waitFor(page, 'the set-up position', () => window.korvanePage.fen() === '8/P6k/8/8/8/8/7P/K7 w - - 0 1' &&
    window.korvanePage.playerToMove(), 10000);
  await pause(500); // the board's redraw
  await moveOnBoard(page, 'a7a8', 'click');
  await waitFor(page, 'the promotion dialog', () => document.querySelector('#board rect[data-piece="wn"]'), 5000);
  const knight = await page.$eval('#board rect[data-piece="wn"]', (rect) => {
    const box = rect.getBoundingClientRect();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  });
  await page.mouse.click(knight.x, knight.y);
  await waitFor(page, "the promotion and Korvane's reply", () => window.korvanePage.history().length === 2, 20000);
  const promoted = await pageCall(page, 'history');
  console.log(`set up 8/P6k/8/8/8/8/7P/K7 w: ${promoted.join(' ')}`);
  check(promoted[0] === 'a8=N', `the promotion was ${promoted[0]}, not a8=N`);
  await page.click('#copy-fen');
  check(await page.$eval('#export', (area) => area.value) === await pageCall(page, 'fen'), 'Copy FEN did not give the FEN');
  await page.click('#flip');
  await waitFor(page, 'the flipped board', () => document.getElementById('clock-bottom').dataset.side === 'b', 5000);
  await page.click('#flip');

  // ---- A PGN that cannot be read leaves the game as it was; a good one loads ----
  const unchanged = await pageCall(page, 'history');
  await loadPgn(page, '[Event "Bad"]\n\n1. e4 e5 2. Ke3 Nc6 *');
  const refusal = await status(page);
  console.log(`bad PGN: ${refusal}`);
  check(/line 3, column 13/.test(refusal) && refusal.includes('Ke3'), `the bad PGN's message does not say where: ${refusal}`);
  check(JSON.stringify(await pageCall(page, 'history')) === JSON.stringify(unchanged), 'a bad PGN changed the game on the board');
  await loadPgn(page, REVIEWED);
  await waitFor(page, 'the pasted game', (moves) => window.korvanePage.history().join(' ') === moves, 5000, REVIEWED_MOVES);
  const loaded = await status(page);
  console.log(loaded);
  check(loaded.includes('10 moves'), `the loaded game's moves are not counted as moves: ${loaded}`);

  // ---- Review: stopped part way (what was reviewed stays), then whole with the defaults ----
  const reviewStatus = () => text(page, '#review-status');
  await page.click('#review');
  await waitFor(page, 'the review to reach a depth', () => /at depth \d/.test(document.getElementById('review-status').textContent), 30000);
  console.log(`during the review: ${await reviewStatus()} (board after ${await pageCall(page, 'cursor')} moves)`);
  check(await page.$eval('#ranked-view', (view) => view.hidden), 'the ranked moves show during a review');
  await waitFor(page, 'the first reviewed move', () => Number(document.getElementById('review-progress').value) >= 1, 60000);
  await page.click('#stop');
  await waitFor(page, 'the review to stop', () => !window.korvanePage.reviewing(), 15000);
  const partial = await page.evaluate(() => [document.getElementById('review-status').textContent, Number(document.getElementById('chart').dataset.points)]);
  console.log(`review stopped: ${partial[0]} (${partial[1]} moves on the chart)`);
  check(/^Review stopped: \d+ of White's moves/.test(partial[0]) && partial[1] >= 1, `the stopped review kept nothing: ${partial.join(', ')}`);
  const started = Date.now();
  await page.click('#review');
  await waitFor(page, 'a reviewed move', () => Number(document.getElementById('review-progress').value) >= 1, 60000);
  await checkResponsive(page, 'the review');
  await waitFor(page, 'the review to finish', () => /^Review (done|stopped)/.test(document.getElementById('review-status').textContent), REVIEW_BOUND_MS);
  const took = Date.now() - started;
  console.log(`${await reviewStatus()} (${(took / 1000).toFixed(1)} s for 10 moves with the defaults) ${await text(page, '#review-summary')}`);
  check(took <= REVIEW_BOUND_MS, `the review took ${took} ms`);
  check(/^Review done/.test(await reviewStatus()), 'the review did not finish');
  const marks = await page.$$eval('#moves .move', (all) => all.map((m) => `${m.dataset.ply}:${m.querySelector('.mark')?.textContent || ''}`));
  console.log(`marks: ${marks.join(' ')}`);
  check(marks.includes(`${BLUNDER_PLY}:??`), `the planted blunder (move ${BLUNDER_PLY}) is not marked ??`);
  check(await page.$$eval('#chart .chart-mark[data-mark="??"]', (all) => all.length) >= 1, 'the chart does not mark the blunder');
  await page.click(`#moves .move[data-ply="${BLUNDER_PLY}"]`);
  const note = await text(page, '#move-note');
  console.log(`note on the blunder: ${note}`);
  check(note.includes('Blunder') && note.includes('Better:'), 'the blunder does not show the better move');
  await snap(page, 'review.png', true);
  await page.click('#copy-pgn');
  const reviewed = await page.$eval('#export', (area) => area.value);
  console.log(reviewed);
  check(reviewed.includes('[%eval ') && reviewed.includes('Qxe5+ $4'), 'the exported PGN lacks [%eval ...] or the blunder\'s $4');
  check(reviewed.includes('[White "Careless"]'), "the exported PGN lost the pasted game's headers");
  // The exported review read back: the same marks and chart, without a new review.
  const shown = await marksShown(page);
  await loadPgn(page, reviewed);
  await waitFor(page, 'the exported game read back', (moves) => window.korvanePage.history().join(' ') === moves, 5000, REVIEWED_MOVES);
  const readBack = await marksShown(page);
  console.log(`read back: ${await status(page)} ${readBack}`);
  check(readBack === shown, `the marks read back differ: ${readBack} instead of ${shown}`);
  await page.click(`#moves .move[data-ply="${BLUNDER_PLY}"]`);
  check((await text(page, '#move-note')).includes('Bc4 was best') || (await text(page, '#move-note')).includes('was best'),
    `the blunder read back does not name the better move: ${await text(page, '#move-note')}`);

  // ---- Stepping through the moves: the move list and the arrow keys ----
  await page.click('#moves .move[data-ply="3"]');
  check(await pageCall(page, 'cursor') === 3, 'a click on the move list did not go to the move');
  const steps = [['ArrowLeft', 2], ['ArrowLeft', 1], ['ArrowRight', 2], ['End', 20], ['ArrowRight', 20], ['Home', 0], ['ArrowLeft', 0]];
  for (const [key, cursor] of steps) {
    await page.keyboard.press(key);
    check(await pageCall(page, 'cursor') === cursor, `${key} did not go to the position after ${cursor} moves`);
  }
  check(await pageCall(page, 'fen') === new Chess().fen(), 'Home did not show the start');

  // ---- A reload with the network cut: the service worker's copy, and the game kept ----
  await waitFor(page, 'the service worker', () => navigator.serviceWorker.controller !== null, 60000);
  server.network.cut = true;
  await page.setOfflineMode(true);
  await page.reload();
  await waitFor(page, 'the engine, offline', () => document.body.dataset.engine === 'ready', 60000);
  const after = await page.evaluate(() => [window.korvanePage.history().join(' '), document.querySelectorAll('#moves .mark').length]);
  console.log(`reloaded offline (${server.network.servedWhileCut} requests reached the server): ${after[0]}, ${after[1]} marks`);
  check(after[0] === REVIEWED_MOVES && after[1] >= 1, 'the game and its review did not survive the reload');
  await page.click('#analyse');
  await waitFor(page, 'an analysis offline', () => document.querySelectorAll('#lines li').length >= 1, 60000);
  await stopAnalysis(page);
  await page.setOfflineMode(false);
  server.network.cut = false;

  // ---- A game at level 1, picked by rating ----
  const levels = await page.$$eval('#level option', (all) => all.map((o) => o.textContent));
  console.log(`levels: ${levels.join(' | ')}`);
  check(levels.every((label) => /^Level \d+, about -?\d+/.test(label)), 'a level is not shown with its rating');
  await page.$eval('#rating', (input) => { input.value = '-300'; input.dispatchEvent(new Event('change')); });
  check(await page.$eval('#level', (select) => select.value) === '1', 'the rating -300 did not pick level 1');
  await page.select('#control', '1+0');
  await page.click('#new-white');
  await playAgainstKorvane(page, ['d2d4', 'c2c4', 'b1c3', 'g1f3']);
  check((await pageCall(page, 'sent')).includes('setoption name Skill Level value 1'), 'the level was not sent as Skill Level');
  await snap(page, 'web.png');
  await page.close();

  // ---- A phone: 390 x 844, a move by touch, nothing wider than the screen ----
  const phone = await openPage({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
  await phone.goto(url);
  await waitFor(phone, 'the engine on the phone', () => document.body.dataset.engine === 'ready');
  await phone.select('#control', 'd3');
  await phone.tap('#new-white');
  await playAgainstKorvane(phone, ['e2e4'], () => 'tap');
  const layout = await phone.evaluate(() => {
    const width = document.documentElement.clientWidth;
    const outside = [...document.querySelectorAll('button, select, input, textarea, #board, progress')]
      .filter((e) => e.offsetParent !== null && !e.closest('[hidden]'))
      .filter((e) => { const r = e.getBoundingClientRect(); return r.left < -1 || r.right > width + 1; })
      .map((e) => e.id || e.textContent.trim().slice(0, 20));
    const moves = document.getElementById('moves').getBoundingClientRect();
    return { width, height: window.innerHeight, scroll: document.documentElement.scrollWidth, board: document.getElementById('board').getBoundingClientRect().width,
      movesTop: Math.round(moves.top + window.scrollY), outside };
  });
  console.log(`phone: ${JSON.stringify(layout)}`);
  check(layout.movesTop + 40 <= layout.height, `the move list is below the fold on the phone (at ${layout.movesTop} of ${layout.height})`);
  check(layout.scroll <= layout.width, `the phone page scrolls sideways (${layout.scroll} > ${layout.width})`);
  check(layout.board >= layout.width - 60, `the board does not fill the phone's width (${layout.board} of ${layout.width})`);
  check(!layout.outside.length, `controls out of the phone's screen: ${layout.outside.join(', ')}`);
  await snap(phone, 'phone.png');
  await phone.close();
  console.log(`screenshots in ${shots}: analysis.png ranked.png refused.png review.png web.png phone.png`);
} catch (error) {
  if (!error?.reported) fault(String(error?.stack || error));
} finally {
  await chromium.close();
  server.close();
}
console.log(faults.length ? `browser test: ${faults.length} fault(s)` : 'browser test: passed');
process.exit(faults.length ? 1 : 0);
