// The page's state in localStorage, so that the game on the board survives a reload. A stored state
// that cannot be read is reported and dropped.
const KEY = 'korvane-page-v1';

export function saveState(state) {
  try {
    localStorage.setItem(KEY, JSON.stringify(state));
  } catch {
    // Storage full or switched off: the page works on without it.
  }
}

// The stored state, null when there is none; throws when it is there but unreadable.
export function loadState() {
  let text = null;
  try {
    text = localStorage.getItem(KEY);
  } catch {
    return null;
  }
  if (text === null) return null;
  try {
    return JSON.parse(text);
  } catch {
    localStorage.removeItem(KEY);
    throw new Error('the saved game is not readable');
  }
}
