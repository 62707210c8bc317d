// Korvane's playing levels, each with its approximate rating. This table is the one place that holds
// the level numbers and their ratings: the page lists the levels from it, picks a level by rating from
// it, and sends the level as the engine's Skill Level option. The highest level is the full engine,
// which analysis and review always use.
// The ratings are on the scale of Stockfish's UCI_Elo, as measured at 10 s + 0.1 s a move (the README's
// table, with their margins, and how they were measured); the weakest levels lie below that scale's
// lowest point, where the ratings come from the chain of matches between neighbouring levels.
export const LEVELS = [
  { level: 1, rating: -210 },
  { level: 2, rating: -50 },
  { level: 3, rating: 110 },
  { level: 4, rating: 220 },
  { level: 5, rating: 430 },
  { level: 6, rating: 540 },
  { level: 7, rating: 710 },
  { level: 8, rating: 860 },
  { level: 9, rating: 980 },
  { level: 10, rating: 1060 },
  { level: 11, rating: 1170 },
  { level: 12, rating: 1330 },
  { level: 13, rating: 1340 },
  { level: 14, rating: 1410 },
  { level: 15, rating: 1540 },
  { level: 16, rating: 1640 },
];

export const FULL_STRENGTH = Math.max(...LEVELS.map((entry) => entry.level));

export const levelEntry = (level) => LEVELS.find((entry) => entry.level === level) || null;

export const levelLabel = (level) => {
  const entry = levelEntry(level);
  return entry ? `Level ${entry.level}, about ${entry.rating}` : `Level ${level}`;
};

// The level whose rating is nearest to `rating` (the weaker of two as near).
export function nearestLevel(rating) {
  let nearest = null;
  for (const entry of [...LEVELS].sort((a, b) => a.rating - b.rating)) {
    if (!nearest || Math.abs(entry.rating - rating) < Math.abs(nearest.rating - rating)) nearest = entry;
  }
  return nearest.level;
}

// A level kept from an earlier visit, or the nearest one the table still has.
export function knownLevel(level) {
  const number = Number(level);
  if (!Number.isFinite(number)) return FULL_STRENGTH;
  if (levelEntry(number)) return number;
  return LEVELS.reduce((best, entry) => (Math.abs(entry.level - number) < Math.abs(best.level - number) ? entry : best)).level;
}

// The levels as the options of a select, weakest first.
export function fillLevels(select, chosen = FULL_STRENGTH) {
  select.innerHTML = '';
  for (const entry of [...LEVELS].sort((a, b) => a.rating - b.rating)) {
    const option = new Option(`${levelLabel(entry.level)}${entry.level === FULL_STRENGTH ? ' (full strength)' : ''}`, String(entry.level));
    option.selected = entry.level === chosen;
    select.append(option);
  }
}

export const skillOption = (level) => ({ 'Skill Level': level });
