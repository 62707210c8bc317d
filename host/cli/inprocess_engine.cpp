/*
 * Prepares a searcher to search a game record's position: generators and tables first, then the
 * import and rebuild, with no search.
 */
#include "inprocess_engine.h"

#include "board/position.h"
#include "board/tables.h"
#include "interface/import_position.h"
#include "movegen/generator.h"
#include "search/searcher.h"

void loadEnginePosition(Searcher& searcher, chess::GameRecord& record) {
    installGenerators();
    initTables();
    importPosition(searcher, record.data());
    rebuildPosition(searcher.Pos);
    searcher.MoveCount = 0;
}
