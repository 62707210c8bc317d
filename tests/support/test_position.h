// Test fixture: sets the module searcher's position from a FEN string (trusted input, no checks).
#pragma once

#include "board/position.h"
#include "board/tables.h"
#include "movegen/generator.h"
#include "movegen/ordering.h"
#include "interface/engine_state.h"
#include "support/engine_tables.h"

#include <cstring>
#include <string>

// Called on every load, so each FEN starts from the same installed generators and tables, with the
// searcher's stop flag pointing at the engine state's.
inline void initialiseEngineTables() {
    installGenerators();
    initTables();
    ModuleSearcher.stopRequested = &EngineState.stopRequested;
}

// Board, side, castling and en-passant file from the FEN; derived fields rebuilt; stack and ordering
// tables emptied.
inline void loadFen(const std::string& fen) {
    initialiseEngineTables();
    std::memset(Pos.board, 0, sizeof Pos.board);
    size_t i = 0;
    // Placement runs from rank 7 down and file 0 up, stored at file*8+rank; e.g. "4P3" as the
    // second field puts a piece at 4*8+6 = 38.
    int32_t rank = 7, file = 0;
    for (; i < fen.size() && fen[i] != ' '; ++i) {
        const char c = fen[i];
        if (c == '/') {
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
        } else {
            const char* letters = "kqnbrp";
            const char lower = char(c | 0x20);
            // c | 0x20 lowercases the letter; its position in letters plus one gives the type, and
            // a letter already lowercase is Black.
            const PieceCode type = PieceCode(std::strchr(letters, lower) - letters + 1);
            Pos.board[file * 8 + rank] = PieceCode(type | (c == lower ? Black : White));
            ++file;
        }
    }
    const std::string rest = fen.substr(i);
    // rest starts at the space after the placement, so " b" at position 0 means black to move.
    Pos.sideToMove = rest.find(" b") == 0 ? Black : White;
    // The castling field begins after the space that follows the side letter.
    const size_t castleStart = rest.find(' ', 1) + 1;
    const std::string castle = rest.substr(castleStart, rest.find(' ', castleStart) - castleStart);
    Pos.castling = 0;
    if (castle.find('K') != std::string::npos) Pos.castling |= CastleWhiteKingSide;
    if (castle.find('Q') != std::string::npos) Pos.castling |= CastleWhiteQueenSide;
    if (castle.find('k') != std::string::npos) Pos.castling |= CastleBlackKingSide;
    if (castle.find('q') != std::string::npos) Pos.castling |= CastleBlackQueenSide;
    const size_t epStart = castleStart + castle.size() + 1;
    // Only the file letter of the en-passant square is kept; "-" or a missing field gives -1, and
    // the move counters are not read.
    Pos.epFile = epStart < rest.size() && rest[epStart] >= 'a' && rest[epStart] <= 'h' ? rest[epStart] - 'a' : -1;
    rebuildPosition(Pos);
    MoveCount = 0;
    clearHistoryTable(ModuleSearcher);
    std::memset(KillerMoves, 0, sizeof KillerMoves);
}
