// The site's icon, made at build time: a light pawn on a green square with rounded corners, written as
// SVG and as PNG (for the installed app and the home screen). The shapes are in a unit square.
import { deflateSync } from 'node:zlib';

const GREEN = [59, 110, 59];
const LIGHT = [244, 241, 234];
const CORNER = 0.18;
const PAWN = [
  { circle: [0.5, 0.3, 0.11] },
  { polygon: [[0.44, 0.38], [0.56, 0.38], [0.66, 0.7], [0.34, 0.7]] },
  { rect: [0.38, 0.4, 0.24, 0.05] },
  { rect: [0.27, 0.68, 0.46, 0.12] },
];

export function iconSvg() {
  const shape = (s) => {
    if (s.circle) return `<circle cx="${s.circle[0]}" cy="${s.circle[1]}" r="${s.circle[2]}"/>`;
    if (s.rect) return `<rect x="${s.rect[0]}" y="${s.rect[1]}" width="${s.rect[2]}" height="${s.rect[3]}" rx="0.02"/>`;
    return `<polygon points="${s.polygon.map((p) => p.join(',')).join(' ')}"/>`;
  };
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 1">` +
    `<rect width="1" height="1" rx="${CORNER}" fill="rgb(${GREEN})"/>` +
    `<g fill="rgb(${LIGHT})">${PAWN.map(shape).join('')}</g></svg>\n`;
}

function inside(s, x, y) {
  if (s.circle) return (x - s.circle[0]) ** 2 + (y - s.circle[1]) ** 2 <= s.circle[2] ** 2;
  if (s.rect) return x >= s.rect[0] && x <= s.rect[0] + s.rect[2] && y >= s.rect[1] && y <= s.rect[1] + s.rect[3];
  // A convex polygon, its points in order: inside when on the same side of every edge.
  const sides = s.polygon.map(([x1, y1], i) => {
    const [x2, y2] = s.polygon[(i + 1) % s.polygon.length];
    return Math.sign((x2 - x1) * (y - y1) - (y2 - y1) * (x - x1));
  });
  return sides.every((side) => side >= 0) || sides.every((side) => side <= 0);
}

function inSquare(x, y) {
  const cx = Math.min(Math.max(x, CORNER), 1 - CORNER);
  const cy = Math.min(Math.max(y, CORNER), 1 - CORNER);
  return (x - cx) ** 2 + (y - cy) ** 2 <= CORNER ** 2;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const out = Buffer.alloc(body.length + 8);
  out.writeUInt32BE(data.length, 0);
  body.copy(out, 4);
  out.writeUInt32BE(crc32(body), body.length + 4);
  return out;
}

// The icon as a size x size PNG (RGBA), each pixel from 4 x 4 samples for smooth edges.
export function iconPng(size) {
  const samples = 4;
  const rows = Buffer.alloc(size * (size * 4 + 1));
  for (let py = 0; py < size; ++py) {
    rows[py * (size * 4 + 1)] = 0; // no filter
    for (let px = 0; px < size; ++px) {
      let cover = 0;
      let light = 0;
      for (let sy = 0; sy < samples; ++sy) {
        for (let sx = 0; sx < samples; ++sx) {
          const x = (px + (sx + 0.5) / samples) / size;
          const y = (py + (sy + 0.5) / samples) / size;
          if (!inSquare(x, y)) continue;
          cover += 1;
          if (PAWN.some((s) => inside(s, x, y))) light += 1;
        }
      }
      const at = py * (size * 4 + 1) + 1 + px * 4;
      for (let c = 0; c < 3; ++c) rows[at + c] = cover ? Math.round((GREEN[c] * (cover - light) + LIGHT[c] * light) / cover) : 0;
      rows[at + 3] = Math.round((cover / (samples * samples)) * 255);
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8; // bits per channel
  header[9] = 6; // RGBA
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}
