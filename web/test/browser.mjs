// What the browser test and the review timing share: the site served from 127.0.0.1 with no special
// headers (and a switch that drops every connection, as a machine off the network would), Debian's
// headless Chromium, pages that report their errors, and bounded waits.
import puppeteer from 'puppeteer-core';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml',
  '.wasm': 'application/wasm', '.txt': 'text/plain', '.png': 'image/png', '.webmanifest': 'application/manifest+json' };

// Serves `site`; network.cut = true drops every connection (network.servedWhileCut counts them).
export async function serve(site) {
  const network = { cut: false, servedWhileCut: 0 };
  const server = createServer((request, response) => {
    if (network.cut) {
      network.servedWhileCut += 1;
      request.socket.destroy();
      return;
    }
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
    const file = join(site, path.endsWith('/') ? path + 'index.html' : path);
    try {
      if (!statSync(file).isFile()) throw new Error();
      response.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream' });
      response.end(readFileSync(file));
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, network, close: () => server.close() };
}

// Headless Chromium with a fresh profile; close() removes the profile too.
export async function launch() {
  const profile = mkdtempSync(join(tmpdir(), 'korvane-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`],
    protocolTimeout: 60000,
  });
  return {
    browser,
    close: async () => {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A page whose errors, and console errors and warnings, go to fault(text).
export async function openPage(browser, viewport, fault) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  page.on('pageerror', (error) => fault(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warn') fault(`console ${message.type()}: ${message.text()}`);
  });
  return page;
}

// Waits until test(...args) holds on the page; on a timeout, calls fault with what the page's status
// line says, saves failure.png in shotDir and throws an error marked as reported.
export async function waitFor(page, what, test, { ms = 30000, fault, shotDir }, ...args) {
  const deadline = Date.now() + ms;
  try {
    // In steps of at most 30 s: one wait is one call to the browser, bounded by the protocol's timeout.
    for (;;) {
      try {
        await page.waitForFunction(test, { timeout: Math.min(30000, Math.max(1, deadline - Date.now())), polling: 100 }, ...args);
        return;
      } catch (error) {
        if (error.name !== 'TimeoutError' || Date.now() >= deadline) throw error;
      }
    }
  } catch {
    const status = await page.evaluate(() => document.getElementById('status').textContent).catch(() => '?');
    fault(`timed out after ${ms} ms waiting for ${what} (the page says: ${status})`);
    if (shotDir) await page.screenshot({ path: join(shotDir, 'failure.png') }).catch(() => {});
    throw Object.assign(new Error(what), { reported: true });
  }
}
