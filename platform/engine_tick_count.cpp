// Windows only: the engine linked into a program calls GetTickCount by its plain name
// (interface/platform.h). Defined here, in the static stand-in that such a program links, it takes the
// place of KERNEL32's for the engine, so that the engine's clock is the stand-in's tick counter, as on
// Linux, and the bench can replace it. The stand-in's own real clock (morlix32.cpp) still reaches
// KERNEL32: windows.h declares GetTickCount dllimport, so that call goes through the import entry,
// which this definition does not replace. The two must stay in separate files: a definition beside
// windows.h's declaration would make the stand-in's call this function.
#include "interface/platform.h"
#include "platform/morlix32.h"

uint32_t PLATFORM_SYSTEM_CALL GetTickCount(void) { return morlixTickCount(); }
