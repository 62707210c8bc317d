// korvane-uci's session on the coordinating worker's one thread: the same commands, messages, time
// plan and stop rules, with each searcher a worker of its own that is handed root moves by message
// and, when its job is no longer wanted, ended and later started afresh.
#include "web_session.h"

#include "host/bench/bench.h"
#include "host/core/search_core.h"
#include "host/uci/uci_session.h"

#include <emscripten.h>

#include <cstdio>
#include <deque>
#include <exception>
#include <memory>

// The page's side (korvane-port.js): a job or a perft for a searcher worker (started when it has none),
// the end of a searcher worker, and the end of the session.
EM_JS(void, webStartJob,
      (int slot, uint32_t seq, const uint8_t* record, int recordBytes, const uint8_t* moves, int moveCount, int move,
       int index, int depth, double elapsedMs, double limitMs, double nodeBudget),
      {
          Module['korvaneStartJob'](slot, {
              seq : seq,
              record : record ? HEAPU8.slice(record, record + recordBytes) : null,
              moves : moves ? HEAPU8.slice(moves, moves + 4 * moveCount) : null,
              move : move,
              index : index,
              depth : depth,
              elapsedMs : elapsedMs,
              limitMs : limitMs,
              nodeBudget : nodeBudget
          });
      });
EM_JS(void, webStartPerft, (int slot, uint32_t seq, const char* fen, int depth),
      { Module['korvaneStartPerft'](slot, {seq : seq, fen : UTF8ToString(fen), depth : depth}); });
EM_JS(void, webEndSearcher, (int slot), { Module['korvaneEndSearcher'](slot); });
EM_JS(void, webExit, (int status), { Module['korvaneExit'](status); });

namespace web {
namespace {

void say(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The core with its searchers in other workers.
class WebCore : public core::SearchCore {
public:
    using SearchCore::SearchCore;

    bool makeWay() override {
        // A search is asked to stop and a perft is finished; the command waits for the work to end.
        if (workRunning()) {
            if (!perftRunning()) requestStop(false);
            return false;
        }
        releaseHeld();
        return true;
    }
    bool abandon() override {
        markAbandoned();
        requestStop(true);
        return !workRunning();
    }
    void endOfInput() override {
        if (searchWaitsForStop()) requestStop(false);
        releaseHeld();
    }
    bool hasBench() const override { return true; }
    void runBench(int16_t depth) override { runBenchSearches(depth); }

    // Whatever is due now: stopped jobs ended, free searchers given jobs, a finished search ended.
    void settle() {
        if (!workRunning()) return;
        if (perft_) return settlePerft();
        bool over = false;
        {
            std::lock_guard<std::mutex> lock(stateMutex_);
            for (size_t i = 0; i < slots_.size(); ++i) {
                Slot& slot = *slots_[i];
                if (slot.job && slot.stop.load() != 0) {
                    // A job no longer wanted: its worker is ended, and what it had counted stays counted.
                    webEndSearcher(int(i));
                    remotes_[i].setUp = 0;
                    endJobLocked(slot, core::RootJobResult{0, slot.liveNodes.load(), 0, {}});
                }
            }
            for (size_t i = 0; i < slots_.size(); ++i)
                if (!slots_[i]->job)
                    if (const std::optional<core::RootJob> job = takeJobLocked(*slots_[i])) post(i, *job);
            over = searchOverLocked();
        }
        if (over) endSearchWork();
    }

    void progress(size_t slot, uint32_t seq, uint64_t nodes) {
        if (slot >= slots_.size() || remotes_[slot].seq != seq || !slots_[slot]->job) return;
        slots_[slot]->liveNodes.store(nodes);
        checkNodeLimit();
    }

    void done(size_t slot, uint32_t seq, core::RootJobResult result, bool stopped) {
        if (slot >= slots_.size() || remotes_[slot].seq != seq || !slots_[slot]->job) return;
        std::lock_guard<std::mutex> lock(stateMutex_);
        result.line.insert(result.line.begin(), jobMove(*slots_[slot]->job));
        // A searcher that stopped on its own ran into the engine's hard time limit or the node limit:
        // either ends the search.
        if (stopped) slots_[slot]->stop.store(1);
        endJobLocked(*slots_[slot], result);
    }

    void counted(uint32_t seq, int moveIndex, uint64_t count) {
        if (!perft_ || remotes_[0].seq != seq) return;
        perftCounted(perft_->tally, perft_->moves.at(size_t(moveIndex)), count);
    }

    void perftEnded(uint32_t seq) {
        if (!perft_ || remotes_[0].seq != seq) return;
        perft_->finished = true;
    }

    void tick() {
        if (checkStop(core::Clock::now()) == StopAction::StopAndAnswer) answerNow();
    }

    bool busy() { return workRunning(); }

private:
    struct Remote {
        uint32_t seq = 0;
        uint64_t setUp = 0; // the search whose position and root list it has; 0: none
    };
    struct Perft {
        std::vector<chess::Move> moves;
        PerftTally tally;
        bool finished = false;
    };

    void launch() override {
        if (remotes_.size() < slots_.size()) remotes_.resize(slots_.size());
        const Work work = takeWork();
        if (work == Work::Perft) {
            perft_ = Perft{perftBoard().legalMoves(), {}, false};
            webStartPerft(0, ++remotes_[0].seq, perftBoard().fen().c_str(), perftDepth());
        } else if (work == Work::Search) {
            ++searchNumber_;
            beginSearchWork();
        }
    }

    void post(size_t slot, const core::RootJob& job) {
        Remote& remote = remotes_[slot];
        remote.seq += 1;
        // The first job of a search in a worker brings the game and the root list with it.
        std::vector<uint8_t> moves;
        const bool setUp = remote.setUp != searchNumber_;
        if (setUp) {
            for (const chess::Move& move : rootMoves()) moves.insert(moves.end(), {move.from, move.to, move.flags, move.promotion});
            remote.setUp = searchNumber_;
        }
        const chess::GameRecord& record = searchRecord();
        // A searcher cannot hear a stop while it searches: it stops itself at the node limit.
        const std::optional<uint64_t> nodesLeft = nodesLeftLocked();
        webStartJob(int(slot), remote.seq, setUp ? record.bytes().data() : nullptr, int(record.bytes().size()),
                    setUp ? moves.data() : nullptr, int(moves.size() / 4), job.move, job.index, job.depth,
                    double(engineElapsedMs()), double(engineLimitMs()), nodesLeft ? double(*nodesLeft) : -1.0);
    }

    void settlePerft() {
        if (perftStopped() && !perft_->finished) {
            webEndSearcher(0);
            remotes_[0].setUp = 0;
            perft_->finished = true;
        }
        if (!perft_->finished) return;
        const PerftTally tally = perft_->tally;
        perft_.reset();
        endPerft(tally);
    }

    std::vector<Remote> remotes_;
    uint64_t searchNumber_ = 0;
    std::optional<Perft> perft_;
};

struct Session {
    core::Output output{say};
    WebCore core{output};
    uci::Session uci{core};
    std::deque<std::string> input;
    bool inputEnded = false;
    bool failed = false;
    bool quit = false;
};

Session* session = nullptr;

// Handles the lines that came, as far as they can be handled now; ends the session after quit, or at
// the end of the input once the work has ended.
void pump() {
    Session& s = *session;
    for (;;) {
        s.core.settle();
        if (s.quit || s.input.empty()) break;
        const std::vector<std::string> tokens = core::splitTokens(s.input.front());
        size_t at = 0;
        uci::Session::Result result = uci::Session::Result::Done;
        try {
            result = s.uci.handle(tokens, at);
        } catch (const std::exception& error) {
            // As korvane-uci does with an error it has no answer for: say what, and end with status 1.
            say(std::string("info string ") + error.what());
            s.failed = true;
            result = uci::Session::Result::Quit;
        }
        if (result == uci::Session::Result::Wait) {
            // Carried out once the work has ended, from the command that waits.
            s.input.front() = core::joinTokens(tokens, at, tokens.size());
            s.core.settle();
            if (s.core.busy()) break;
            continue;
        }
        s.input.pop_front();
        if (result == uci::Session::Result::Quit) s.quit = true;
    }
    if (s.quit) return webExit(s.failed ? 1 : 0);
    if (s.inputEnded && s.input.empty()) {
        // Nobody is left to send stop: a search that waits for it is stopped; other work is finished.
        s.core.endOfInput();
        s.core.settle();
        if (!s.core.busy()) webExit(s.failed ? 1 : 0);
    }
}

} // namespace

void startSession() {
    static Session instance;
    session = &instance;
}

void addInput(const std::string& line) {
    session->input.push_back(line);
    pump();
}

void endInput() {
    session->inputEnded = true;
    pump();
}

void tick() {
    session->core.tick();
    pump();
}

void jobProgress(int slot, uint32_t seq, uint64_t nodes) {
    session->core.progress(size_t(slot), seq, nodes);
    pump();
}

void jobDone(int slot, uint32_t seq, int32_t value, uint64_t nodes, int selectiveDepth, const uint8_t* line,
             int lineMoves, bool stopped) {
    core::RootJobResult result{value, nodes, selectiveDepth, {}};
    for (int i = 0; i < lineMoves; ++i)
        result.line.push_back(chess::Move{line[4 * i], line[4 * i + 1], line[4 * i + 2], line[4 * i + 3]});
    session->core.done(size_t(slot), seq, result, stopped);
    pump();
}

void perftCount(int slot, uint32_t seq, int moveIndex, uint64_t count) {
    if (slot == 0) session->core.counted(seq, moveIndex, count);
    pump();
}

void perftDone(int slot, uint32_t seq) {
    if (slot == 0) session->core.perftEnded(seq);
    pump();
}

} // namespace web
