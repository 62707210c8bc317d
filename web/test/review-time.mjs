// How long the page takes to review games in headless Chromium, with the default search and a given
// number of engine workers (at most the browser's cores): each game is pasted as PGN and reviewed,
// and the time from the click to "Review done" is printed with the marks.
//   node review-time.mjs SITE_DIR WORKERS GAME.pgn...
import { readFileSync } from 'node:fs';
import { launch, openPage, serve, waitFor } from './browser.mjs';

const [site, workers, ...games] = process.argv.slice(2);
if (!site || !workers || !games.length) {
  console.error('usage: node review-time.mjs SITE_DIR WORKERS GAME.pgn...');
  process.exit(2);
}
const server = await serve(site);
const chromium = await launch();
let failed = false;
const fault = (text) => { failed = true; console.log(`FAULT: ${text}`); };
try {
  const page = await openPage(chromium.browser, { width: 1100, height: 900 }, fault);
  await page.goto(server.url);
  const wait = (what, test, ms, ...args) => waitFor(page, what, test, { ms, fault }, ...args);
  await wait('the engine', () => document.body.dataset.engine === 'ready', 30000);
  const cores = await page.evaluate(() => navigator.hardwareConcurrency);
  await page.select('#workers', workers);
  for (const file of games) {
    await page.$eval('#pgn-input', (area, text) => { area.value = text; }, readFileSync(file, 'utf8'));
    await page.click('#load-pgn');
    const loaded = await page.$eval('#status', (status) => status.textContent);
    const started = Date.now();
    await page.click('#review');
    await wait('the review', () => /^Review (done|stopped)/.test(document.getElementById('review-status').textContent), 3600000);
    const seconds = ((Date.now() - started) / 1000).toFixed(1);
    const [said, marks] = await page.evaluate(() => [document.getElementById('review-status').textContent,
      [...document.querySelectorAll('#moves .move')].filter((m) => m.querySelector('.mark')).map((m) => m.textContent).join(' ')]);
    console.log(`${file}: ${loaded} Reviewed in ${seconds} s with ${workers} engine worker(s) of ${cores} cores: ${said} Marks: ${marks}`);
  }
} catch (error) {
  fault(String(error?.stack || error));
} finally {
  await chromium.close();
  server.close();
}
process.exit(failed ? 1 : 0);
