// Writes the site: the bundled page, its styles and board assets, the engine's files, the licences
// of the libraries it ships, the app's manifest and icons, and the service worker that keeps the site
// for use offline.   node build.mjs ENGINE_BUILD_DIR SITE_DIR
import { build } from 'esbuild';
import { createHash } from 'node:crypto';
import { cpSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, relative, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { iconPng, iconSvg } from './icons.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [engineBuild, site] = process.argv.slice(2);
if (!engineBuild || !site) {
  console.error('usage: node build.mjs ENGINE_BUILD_DIR SITE_DIR');
  process.exit(2);
}
const modules = join(here, 'node_modules');

rmSync(site, { recursive: true, force: true });
mkdirSync(join(site, 'engine'), { recursive: true });

await build({
  entryPoints: [join(here, 'src', 'main.js')],
  bundle: true,
  minify: true,
  format: 'esm',
  target: 'es2020',
  outfile: join(site, 'app.js'),
  logLevel: 'warning',
});
for (const file of ['index.html', 'style.css', 'manifest.webmanifest']) cpSync(join(here, file), join(site, file));
mkdirSync(join(site, 'icons'));
writeFileSync(join(site, 'icons', 'icon.svg'), iconSvg());
for (const size of [192, 512]) writeFileSync(join(site, 'icons', `icon-${size}.png`), iconPng(size));

const board = join(modules, 'cm-chessboard', 'assets');
for (const file of ['chessboard.css', 'pieces/standard.svg', 'extensions/markers/markers.css',
  'extensions/markers/markers.svg', 'extensions/promotion-dialog/promotion-dialog.css', 'extensions/arrows/arrows.svg']) {
  mkdirSync(dirname(join(site, 'assets', file)), { recursive: true });
  cpSync(join(board, file), join(site, 'assets', file));
}

for (const file of ['korvane-engine.js', 'korvane-engine.wasm']) cpSync(join(engineBuild, file), join(site, 'engine', file));
for (const file of ['korvane-worker.js', 'korvane-searcher.js', 'korvane-port.js']) cpSync(join(here, 'engine', file), join(site, 'engine', file));

mkdirSync(join(site, 'licenses'), { recursive: true });
for (const [name, file] of [['chess.js', 'LICENSE'], ['cm-chessboard', 'LICENSE']])
  cpSync(join(modules, name, file), join(site, 'licenses', `${name}.txt`));

// Each file's size is listed with the site's below; here the engine's together.
const engineFiles = ['korvane-worker.js', 'korvane-searcher.js', 'korvane-port.js', 'korvane-engine.js', 'korvane-engine.wasm'];
const engineBytes = engineFiles.reduce((sum, file) => sum + statSync(join(site, 'engine', file)).size, 0);
console.log(`${String(engineBytes).padStart(8)}  the engine's files together`);
writeFileSync(join(site, 'engine', 'sizes.txt'), `${engineBytes}\n`);

// The service worker, last: it lists every file of the site and is named after their contents.
const files = [];
const walk = (folder) => {
  for (const entry of readdirSync(folder, { withFileTypes: true }).sort((a, b) => a.name.localeCompare(b.name))) {
    if (entry.isDirectory()) walk(join(folder, entry.name));
    else files.push(relative(site, join(folder, entry.name)).split(sep).join('/'));
  }
};
walk(site);
const hash = createHash('sha256');
for (const file of files) hash.update(file).update(readFileSync(join(site, file)));
const version = hash.digest('hex').slice(0, 16);
writeFileSync(join(site, 'sw.js'), readFileSync(join(here, 'sw.js'), 'utf8')
  .replace('__VERSION__', version).replace('__FILES__', JSON.stringify(['./', ...files])));
console.log(`service worker: ${files.length} files cached as korvane-${version}`);
for (const file of [...files, 'sw.js']) console.log(`${String(statSync(join(site, file)).size).padStart(8)}  ${file}`);
