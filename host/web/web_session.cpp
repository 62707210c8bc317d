// korvane-uci's session on the worker's only thread: the same commands, messages, time plan and stop
// rules, with the search and the perft run by the main loop instead of threads.
#include "web_session.h"

#include "engine/interface/entry_points.h"
#include "host/bench/bench.h"
#include "host/core/search_core.h"
#include "host/uci/uci_session.h"

#include <cstdio>
#include <deque>
#include <memory>
#include <stdexcept>
#include <vector>

namespace web {
namespace {

void say(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The core without threads: work that is started waits for the main loop, and a command that needs
// the engine while work runs waits with it.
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

    bool hasWork() { return pendingWork() != Work::None; }
    void run() { runWork(); }
    void tick() {
        if (Slot* slot = currentSlot()) searchTick(*slot);
        if (checkStop(core::Clock::now()) == StopAction::StopAndAnswer) answerNow();
    }

private:
    void launch() override {}
};

struct Session {
    core::Output output{say};
    WebCore core{output};
    uci::Session uci{core};
    std::deque<std::string> input;
    bool inputEnded = false;
    bool failed = false;
};

Session* session = nullptr;

} // namespace

void startSession() {
    static Session instance;
    session = &instance;
}

void addInput(std::string line) { session->input.push_back(std::move(line)); }
void endInput() { session->inputEnded = true; }
bool hasInput() { return !session->input.empty(); }
bool inputEnded() { return session->inputEnded; }
bool failed() { return session->failed; }

Next handleNextLine() {
    Session& s = *session;
    if (s.input.empty()) return Next::Nothing;
    const std::vector<std::string> tokens = core::splitTokens(s.input.front());
    s.input.pop_front();
    size_t at = 0;
    try {
        if (s.uci.handle(tokens, at) == uci::Session::Result::Quit) return Next::Quit;
    } catch (const std::exception& error) {
        // As korvane-uci does with an error it has no answer for: say what, and end with status 1.
        say(std::string("info string ") + error.what());
        s.failed = true;
        return Next::Quit;
    }
    return s.core.hasWork() ? Next::Work : Next::Nothing;
}

void runWork() { session->core.run(); }

void finishInput() { session->core.endOfInput(); }

void onClock() { session->core.tick(); }

void onPause() {
    Session& s = *session;
    while (!s.input.empty()) {
        const std::vector<std::string> tokens = core::splitTokens(s.input.front());
        size_t at = 0;
        if (s.uci.handle(tokens, at) == uci::Session::Result::Wait) {
            // Carried out once the work has ended, from the command that waits.
            s.input.front() = core::joinTokens(tokens, at, tokens.size());
            return;
        }
        s.input.pop_front();
    }
    // Nobody is left to send stop: a search that waits for it is stopped; other work is finished.
    if (s.inputEnded) s.core.endOfInput();
}

} // namespace web
