// One search's info lines gathered into what the page shows and the review reads.
// The engine reports each new best move during an iteration as a line with multipv 1, and at the end
// of each iteration (with MultiPV above 1) the best K root moves as the lines multipv 1..K, best first.
// A block is complete once it holds K lines; a complete block whose lines all carry one depth is a
// finished iteration (after a stop, the moves not yet searched at the last depth carry a lower one).
import { scoreRank } from './score.js';

export class SearchLines {
  constructor(multipv) {
    this.multipv = multipv;
    this.pending = [];
    this.best = null; // the latest line with multipv 1
    this.last = null; // the latest complete block
    this.finished = null; // the latest complete block of one depth
    this.stats = {}; // depth, seldepth, nodes, nps, time, currmove, currmovenumber: the latest of each
  }

  add(info) {
    for (const key of ['depth', 'seldepth', 'nodes', 'nps', 'time', 'currmove', 'currmovenumber'])
      if (info[key] !== undefined) this.stats[key] = info[key];
    if (info.currmove === undefined && info.depth !== undefined && info.pv === undefined && info.nodes === undefined)
      this.stats.currmove = this.stats.currmovenumber = undefined; // an iteration begins
    if (!info.pv || !info.pv.length || !info.score || info.bound) {
      this.pending = [];
      return;
    }
    const line = { rank: info.multipv || 1, depth: info.depth, score: info.score, pv: info.pv };
    if (line.rank === 1) {
      this.best = line;
      this.pending = [line];
    } else if (line.rank === this.pending.length + 1) {
      this.pending.push(line);
    } else {
      this.pending = [];
    }
    if (this.pending.length === this.multipv) {
      this.last = this.pending;
      if (this.last.every((l) => l.depth === this.last[0].depth)) this.finished = this.last;
      this.pending = [];
    }
  }

  // The lines to show, best value first: the latest best move and the latest block's other moves.
  shown(count) {
    if (!this.best) return [];
    const rest = (this.last || []).filter((l) => l.pv[0] !== this.best.pv[0]);
    return byValue([this.best, ...rest]).slice(0, count);
  }
}

// Lines ordered by their value, best first; of two equal values the deeper first.
export const byValue = (lines) => lines.slice().sort((a, b) => scoreRank(b.score) - scoreRank(a.score) || b.depth - a.depth);
