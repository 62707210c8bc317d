// How long the engine worker takes to finish a fixed depth, in headless Chromium and under Node, with 1
// searcher worker and with 2: a measurement, not a test. Each search runs in a fresh engine, the two
// settings taking turns; the median of the runs is printed with the nodes per second.
//   node engine-timing.mjs SITE_DIR [RUNS]
import puppeteer from 'puppeteer-core';
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';

const [site, runsText] = process.argv.slice(2);
if (!site) {
  console.error('usage: node engine-timing.mjs SITE_DIR [RUNS]');
  process.exit(2);
}
const runs = Number(runsText || 5);
const positions = [
  { name: 'start position', fen: 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1', depth: 7 },
  { name: 'middlegame', fen: 'r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8', depth: 6 },
];
const commands = (threads, position) => [`setoption name Threads value ${threads}`, `position fen ${position.fen}`,
  'isready', `go depth ${position.depth}`];

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = createServer((request, response) => {
  const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
  if (path === '/timing.html') {
    response.writeHead(200, { 'Content-Type': 'text/html' });
    response.end('<!doctype html><title>timing</title>');
    return;
  }
  const file = join(site, path);
  try {
    if (!statSync(file).isFile()) throw new Error();
    response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' });
    response.end(readFileSync(file));
  } catch {
    response.writeHead(404);
    response.end();
  }
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/timing.html`;

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${mkdtempSync(join(tmpdir(), 'korvane-timing-'))}`],
  protocolTimeout: 600000,
});
const page = await browser.newPage();
await page.goto(url);

// The time from go to bestmove and the nodes of the last info line, in a fresh engine worker.
const inChromium = (threads, position) => page.evaluate((lines) => new Promise((resolve) => {
  const worker = new Worker('engine/korvane-worker.js');
  let started = 0;
  let nodes = 0;
  worker.onmessage = (event) => {
    const line = String(event.data);
    const counted = / nodes (\d+)/.exec(line);
    if (counted) nodes = Number(counted[1]);
    if (line === 'readyok') {
      started = performance.now();
      worker.postMessage(lines[3]);
    } else if (line.startsWith('bestmove')) {
      const ms = performance.now() - started;
      worker.terminate();
      resolve({ ms, nodes });
    }
  };
  for (const line of lines.slice(0, 3)) worker.postMessage(line);
}), commands(threads, position));

const runner = join(dirname(fileURLToPath(import.meta.url)), '..', 'engine', 'node', 'korvane-uci.js');
const underNode = (threads, position) => new Promise((resolve) => {
  const child = spawn(process.execPath, [runner, join(site, 'engine')], { stdio: ['pipe', 'pipe', 'inherit'] });
  let pending = '';
  let started = 0;
  let nodes = 0;
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    pending += chunk;
    const lines = pending.split('\n');
    pending = lines.pop();
    for (const line of lines) {
      const counted = / nodes (\d+)/.exec(line);
      if (counted) nodes = Number(counted[1]);
      if (line === 'readyok') {
        started = performance.now();
        child.stdin.write(commands(threads, position)[3] + '\n');
      } else if (line.startsWith('bestmove')) {
        resolve({ ms: performance.now() - started, nodes });
        child.stdin.end('quit\n');
      }
    }
  });
  child.stdin.write(commands(threads, position).slice(0, 3).join('\n') + '\n');
});

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
for (const position of positions) {
  const times = new Map();
  for (let run = 0; run < runs; ++run)
    for (const [where, measure] of [['Chromium', inChromium], ['Node', underNode]])
      for (const threads of [1, 2]) {
        const key = `${where}, ${threads} worker${threads > 1 ? 's' : ''}`;
        const result = await measure(threads, position);
        if (!times.has(key)) times.set(key, []);
        times.get(key).push(result);
      }
  console.log(`${position.name}, depth ${position.depth}, median of ${runs} runs:`);
  for (const [key, results] of times) {
    const ms = median(results.map((r) => r.ms));
    const nps = median(results.map((r) => r.nodes / r.ms * 1000));
    console.log(`  ${key.padEnd(22)} ${ms.toFixed(0).padStart(7)} ms  ${(nps / 1e6).toFixed(2)} M nodes/s`);
  }
}
await browser.close();
server.close();
