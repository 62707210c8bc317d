// Korvane's playing levels: 1 (weakest) to 10 (the full engine), sent as the engine's Skill Level
// option. Analysis and review always use the full engine.
export const FULL_STRENGTH = 10;

export function fillLevels(select, chosen = FULL_STRENGTH) {
  select.innerHTML = '';
  for (let level = 1; level <= FULL_STRENGTH; ++level) {
    const option = new Option(level === FULL_STRENGTH ? `${level} (full)` : String(level), String(level));
    option.selected = level === chosen;
    select.append(option);
  }
}

export const skillOption = (level) => ({ 'Skill Level': level });
