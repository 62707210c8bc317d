// The UCI protocol over a search core: the same commands, options and messages in korvane-uci and in
// the web worker. Commands become searches and perfts; what the search knows becomes info lines and
// each search's move a bestmove.
#pragma once

#include "host/chess/game_record.h"
#include "host/core/search_core.h"
#include "host/core/skill.h"
#include "uci_protocol.h"

#include <string>
#include <vector>

namespace uci {

// The most root moves MultiPV reports: more than any chess position has legal moves.
constexpr int MaxMultiPv = 256;

class Session : public core::SearchListener {
public:
    explicit Session(core::SearchCore& core);
    // Ends the running work first: the core reports to the session until then.
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    enum class Result {
        Done,
        Quit,
        // The command at `at` needs the engine while work still runs and the core cannot wait here
        // (the web worker): the work has been asked to make way; hand the line again from `at` once it
        // has ended.
        Wait,
    };
    // Handles a line's command from `at`; an unknown token is reported and skipped, and the rest of the
    // line is read as a command.
    Result handle(const std::vector<std::string>& tokens, size_t& at);
    Result handleLine(const std::string& line);

    void iterationStarted(const core::SearchStats& stats) override;
    void currentMove(const core::SearchStats& stats, const chess::Move& move, int number, int count) override;
    void bestMove(const core::SearchStats& stats, const core::RootReport& best) override;
    void ranking(const core::SearchStats& stats, const std::vector<core::RootReport>& best) override;
    void remark(const std::string& text) override { info(text); }
    void searchFinished(const core::SearchOutcome& outcome) override;

private:
    void line(const std::string& text) { core_.output().line(text); }
    void info(const std::string& text) { line("info string " + text); }
    void handleUci();
    void handleSetOption(const std::vector<std::string>& tokens, size_t at);
    // A spin option's new value: a number outside least..most is held at the nearer end, anything
    // else keeps the setting; both are reported.
    void setSpin(const std::string& option, const std::string& value, int least, int most, int& setting);
    // A check option's new value: true or false, in any case; anything else keeps the setting, reported.
    void setCheck(const std::string& option, const std::string& value, bool& setting);
    void handlePosition(const std::vector<std::string>& tokens, size_t at);
    void handleGo(const std::vector<std::string>& tokens, size_t at);
    void newGame();
    std::vector<chess::Move> rootMovesNamed(const std::vector<std::string>& texts);

    core::SearchCore& core_;
    chess::Game game_;
    int64_t moveOverheadMs_ = core::DefaultMoveOverheadMs;
    core::ClockRule clockRule_ = core::ClockRule::Host;
    int multiPv_ = 1;
    bool ponderOption_ = false;
    int skillLevel_ = core::MaxSkillLevel;
    bool limitStrength_ = false;
    int elo_ = core::highestRating();
    int threads_ = 1;
    core::ClockHistory clockHistory_;
    int64_t incrementSeen_ = 0;
    // Whether the running search plays by the clock: its time goes into the clock history. Set by go,
    // read when the search has ended.
    bool byClock_ = false;
};

} // namespace uci
