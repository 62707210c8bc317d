#include "root_scheduler.h"

#include <algorithm>

namespace core {

namespace {

// The root search's own thresholds: a new best is reported at once from depth 3 on or after half a
// second, each move is announced from depth 4 on or after half a second, and a mate ends the search
// from depth 4 on.
constexpr int64_t EarlyReportMs = 500;
constexpr int32_t MateThreshold = 29900;
constexpr int32_t WorstValue = -30000;

} // namespace

RootScheduler::RootScheduler(std::vector<chess::Move> moves, const Limits& limits, int searchers)
    : moves_(std::move(moves)), limits_(limits), searchers_(searchers) {
    const size_t n = moves_.size();
    for (size_t m = 0; m < n; ++m) {
        order_.push_back(int(m));
        states_.push_back(RootState{moves_[m], 0, 0, {moves_[m]}});
    }
    current_.assign(n, Slot{});
    next_.assign(n, Slot{});
}

void RootScheduler::begin(std::vector<RootEvent>& events) {
    if (moves_.empty() || limits_.depthLimit < 1) {
        over_ = true;
        return;
    }
    depth_ = 1;
    events.push_back(event(RootEvent::Kind::IterationStarted));
}

RootEvent RootScheduler::event(RootEvent::Kind kind, int move, int number) const {
    RootEvent happened{kind, depth_, move, number, {}, selectiveDepth_, {}, 0};
    if (kind == RootEvent::Kind::BestMove) happened.root = states_[size_t(move)];
    if (kind == RootEvent::Kind::IterationEnded) {
        happened.roots = roots();
        happened.version = version_;
    }
    return happened;
}

int RootScheduler::listIndex(int move) const {
    return int(std::find(order_.begin(), order_.end(), move) - order_.begin());
}

const std::vector<uint64_t>& RootScheduler::nodesAt(int depth) const {
    static const std::vector<uint64_t> none;
    return depth >= 0 && size_t(depth) < nodes_.size() ? nodes_[size_t(depth)] : none;
}

// Some move already has a higher value, or the same value earlier in the list: this one cannot be the
// first of the highest values, the iteration's best.
bool RootScheduler::cannotBeBest(int move) const {
    const int32_t value = current_[size_t(move)].result.value;
    const int index = listIndex(move);
    for (size_t m = 0; m < moves_.size(); ++m) {
        const Slot& other = current_[m];
        if (!other.done || int(m) == move) continue;
        if (other.result.value > value || (other.result.value == value && listIndex(int(m)) < index)) return true;
    }
    return false;
}

std::optional<RootJob> RootScheduler::nextJob(int64_t elapsedMs, std::vector<RootEvent>& events) {
    if (over_ || depth_ == 0) return std::nullopt;
    const int n = int(moves_.size());
    const std::vector<uint64_t>& before = nodesAt(searchers_ > 1 ? depth_ - 1 : -1);
    int chosen = -1;
    if (!current_[size_t(order_[0])].started) {
        chosen = order_[0];
    } else {
        for (int j = 1; j < n; ++j) {
            const int m = order_[size_t(j)];
            if (current_[size_t(m)].started) continue;
            if (chosen < 0 || (!before.empty() && before[size_t(m)] > before[size_t(chosen)])) chosen = m;
        }
    }
    if (chosen >= 0) {
        current_[size_t(chosen)].started = true;
        const int index = listIndex(chosen);
        if (depth_ > 3 || elapsedMs > EarlyReportMs)
            events.push_back(event(RootEvent::Kind::CurrentMove, chosen, index + 1));
        return RootJob{chosen, index, depth_};
    }

    // Every move of the iteration is taken: a free searcher starts the next iteration with a move that
    // will not head its list, costliest first.
    if (depth_ + 1 > limits_.depthLimit) return std::nullopt;
    const std::vector<uint64_t>& now = nodesAt(depth_);
    int early = -1;
    for (int m = 0; m < n; ++m) {
        if (next_[size_t(m)].started || !current_[size_t(m)].done || !cannotBeBest(m)) continue;
        if (early < 0 || now[size_t(m)] > now[size_t(early)]) early = m;
    }
    if (early < 0) return std::nullopt;
    next_[size_t(early)].started = true;
    return RootJob{early, std::max(listIndex(early), 1), depth_ + 1};
}

void RootScheduler::enter(int move, const RootJobResult& result) {
    RootState& state = states_[size_t(move)];
    state.value = result.value;
    state.depth = depth_;
    state.line = result.line.empty() ? std::vector<chess::Move>{moves_[size_t(move)]} : result.line;
    selectiveDepth_ = std::max(selectiveDepth_, result.selectiveDepth);
    ++version_;
}

void RootScheduler::finish(const RootJob& job, const RootJobResult& result, int64_t elapsedMs,
                           std::vector<RootEvent>& events) {
    if (nodes_.size() <= size_t(job.depth)) nodes_.resize(size_t(job.depth) + 1, std::vector<uint64_t>(moves_.size()));
    nodes_[size_t(job.depth)][size_t(job.move)] = result.nodes;
    nodesFinished_ += result.nodes;
    const size_t m = size_t(job.move);
    if (job.depth == depth_ + 1 && !over_) {
        next_[m].done = true;
        next_[m].result = result;
        return;
    }
    if (job.depth != depth_) return;
    current_[m].done = true;
    current_[m].result = result;
    // A value found as the search ended is kept, with nothing more said.
    enter(job.move, result);
    if (over_) return;
    commit(elapsedMs, events);
    if (depth_ > 1 && limits_.hardMs && elapsedMs > *limits_.hardMs / 2) endIteration(true, elapsedMs, events);
    else if (committed_ == int(moves_.size())) endIteration(false, elapsedMs, events);
}

void RootScheduler::abandon(const RootJob& job) {
    if (job.depth == depth_) current_[size_t(job.move)].started = false;
    else if (job.depth == depth_ + 1) next_[size_t(job.move)].started = false;
}

std::vector<RootJob> RootScheduler::takeUnwanted() {
    std::vector<RootJob> jobs;
    jobs.swap(unwanted_);
    return jobs;
}

// Walks the list in its order as far as its moves have values, as a single searcher would have
// searched them: the first move and every better one become the iteration's best.
void RootScheduler::commit(int64_t elapsedMs, std::vector<RootEvent>& events) {
    const int n = int(moves_.size());
    while (committed_ < n) {
        const int m = order_[size_t(committed_)];
        const Slot& slot = current_[size_t(m)];
        if (!slot.done) break;
        const int32_t value = slot.result.value;
        if (committed_ == 0 || value > bestValue_) {
            bestValue_ = value;
            bestIndex_ = committed_;
            if (depth_ > 2 || elapsedMs > EarlyReportMs) {
                events.push_back(event(RootEvent::Kind::BestMove, m));
                reported_ = true;
            }
        }
        ++committed_;
    }
}

void RootScheduler::unwantAll(std::vector<Slot>& slots, int depth) {
    for (size_t m = 0; m < slots.size(); ++m)
        if (slots[m].started && !slots[m].done) unwanted_.push_back(RootJob{int(m), 0, depth});
}

void RootScheduler::endIteration(bool cut, int64_t elapsedMs, std::vector<RootEvent>& events) {
    const size_t n = moves_.size();
    for (;;) {
        if (cut) {
            // The moves not reached in list order go unsearched at this depth, and whatever the next
            // iteration has begun is dropped: its moves were chosen against the whole list's values.
            unwantAll(current_, depth_);
            unwantAll(next_, depth_ + 1);
            next_.assign(n, Slot{});
        }
        if (!reported_ && bestIndex_ >= 0)
            events.push_back(event(RootEvent::Kind::BestMove, order_[size_t(bestIndex_)]));
        events.push_back(event(RootEvent::Kind::IterationEnded));
        const bool mate = depth_ > 3 && bestIndex_ >= 0 && (bestValue_ > MateThreshold || bestValue_ < -MateThreshold);
        const bool late = limits_.targetMs && elapsedMs > *limits_.targetMs / 3;
        if (mate || late || depth_ >= limits_.depthLimit) {
            over_ = true;
            unwantAll(next_, depth_ + 1);
            return;
        }
        if (bestIndex_ > 0)
            std::rotate(order_.begin(), order_.begin() + bestIndex_, order_.begin() + bestIndex_ + 1);
        ++depth_;
        current_.swap(next_);
        next_.assign(n, Slot{});
        committed_ = 0;
        bestValue_ = WorstValue;
        bestIndex_ = -1;
        reported_ = false;
        selectiveDepth_ = 0;
        events.push_back(event(RootEvent::Kind::IterationStarted));
        // Moves searched ahead of the iteration count from its start.
        for (size_t m = 0; m < n; ++m)
            if (current_[m].done) enter(int(m), current_[m].result);
        commit(elapsedMs, events);
        if (committed_ < int(n)) return;
        cut = false;
    }
}

std::vector<RootState> RootScheduler::roots() const {
    std::vector<RootState> list;
    list.reserve(order_.size());
    for (const int m : order_) list.push_back(states_[size_t(m)]);
    return list;
}

} // namespace core
