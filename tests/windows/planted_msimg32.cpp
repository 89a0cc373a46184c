// A msimg32.dll planted beside Tessary.exe, as one in Downloads could be.
// Loading it leaves a file "planted-dll-loaded" beside it; its functions
// draw nothing. Windows' own declarations of them are left out (NOGDI): these
// are exports, not imports.
#define NOGDI
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    wchar_t path[MAX_PATH + 32];
    DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    while (length > 0 && path[length - 1] != L'\\') --length;
    lstrcpyW(path + length, L"planted-dll-loaded");
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  return TRUE;
}

extern "C" __declspec(dllexport) BOOL WINAPI TransparentBlt(HDC, int, int, int, int, HDC, int, int, int, int, UINT) {
  return FALSE;
}

extern "C" __declspec(dllexport) BOOL WINAPI AlphaBlend(HDC, int, int, int, int, HDC, int, int, int, int, DWORD) {
  return FALSE;
}

extern "C" __declspec(dllexport) BOOL WINAPI GradientFill(HDC, void*, ULONG, void*, ULONG, ULONG) {
  return FALSE;
}
