#include "morlix32.h"

#include <atomic>
#include <ctime>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {
std::atomic<MorlixNotificationHandler> registeredHandler{nullptr};
std::atomic<void*> registeredContext{nullptr};
std::atomic<MorlixTickCounter> registeredCounter{nullptr};
std::atomic<void*> counterContext{nullptr};

#if defined(_WIN32) && defined(MORLIX32_STATIC)
// Linked into a program beside the engine, whose GetTickCount is this stand-in's tick counter
// (engine_tick_count.cpp): KERNEL32's is looked up at run time, since importing it by name would bring
// in a second definition of GetTickCount. The program's import table thus names no GetTickCount, which
// the Windows table checks rely on to tell that the engine's clock is not bound to KERNEL32's.
using SystemTickCount = DWORD(WINAPI*)(void);
SystemTickCount systemTickCount() {
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount");
    return reinterpret_cast<SystemTickCount>(reinterpret_cast<void*>(found));
}
#endif

uint32_t realTickCount() {
#if defined(_WIN32) && defined(MORLIX32_STATIC)
    static const SystemTickCount system = systemTickCount();
    return system();
#elif defined(_WIN32)
    return ::GetTickCount();
#else
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t milliseconds = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
    return uint32_t(milliseconds);
#endif
}

uint32_t registeredOrRealTickCount() {
    const MorlixTickCounter counter = registeredCounter.load();
    if (counter != nullptr) return counter(counterContext.load());
    return realTickCount();
}
} // namespace

void morlixSetNotificationHandler(MorlixNotificationHandler handler, void* context) {
    registeredContext.store(context);
    registeredHandler.store(handler);
}

int32_t Func3(int32_t code, int32_t hostParam1, int32_t hostParam2, void* record) {
    const MorlixNotificationHandler handler = registeredHandler.load();
    if (handler == nullptr) return 0;
    return handler(registeredContext.load(), code, hostParam1, hostParam2, record);
}

void morlixSetTickCounter(MorlixTickCounter counter, void* context) {
    counterContext.store(context);
    registeredCounter.store(counter);
}

#if defined(_WIN32)
uint32_t morlixTickCount(void) { return registeredOrRealTickCount(); }
#else
uint32_t GetTickCount(void) { return registeredOrRealTickCount(); }
#endif
