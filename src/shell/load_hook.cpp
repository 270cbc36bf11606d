// The library's load hook on Windows: thread attach and detach notifications
// are of no use to a library without per-thread state, so they are turned off.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    return TRUE;
}
