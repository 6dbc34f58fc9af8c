#include "platform/window_file_drop.hpp"

#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "platform/win32_text.hpp"

namespace ostrimo::platform {
namespace {

// What a window that takes drops carries, under HOOK_PROPERTY: its handler and the
// window procedure it had before.
struct DropHook {
  WNDPROC previous = nullptr;
  FileDropHandler on_drop;
};

constexpr const wchar_t* HOOK_PROPERTY = L"ostrimo.file_drop";
constexpr UINT WM_COPYGLOBALDATA = 0x0049;  // carries the drop's data between processes

std::vector<std::string> dropped_paths(HDROP drop) {
  std::vector<std::string> paths;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring name(length + 1, L'\0');
    const UINT copied = DragQueryFileW(drop, i, name.data(), length + 1);
    name.resize(copied);
    if (!name.empty()) paths.push_back(win32::utf8(name));
  }
  return paths;
}

void remove_hook(HWND window, DropHook* hook) {
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hook->previous));
  RemovePropW(window, HOOK_PROPERTY);
  delete hook;
}

LRESULT CALLBACK file_drop_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* hook = static_cast<DropHook*>(GetPropW(window, HOOK_PROPERTY));
  if (!hook) return DefWindowProcW(window, message, wparam, lparam);
  if (message == WM_DROPFILES) {
    const auto drop = reinterpret_cast<HDROP>(wparam);
    const std::vector<std::string> paths = dropped_paths(drop);
    DragFinish(drop);
    // A copy: the handler may replace itself, or close the window and so free the hook.
    const FileDropHandler on_drop = hook->on_drop;
    // Nothing may unwind through the system's frames that called us; the handler
    // reports its own failures.
    try {
      if (!paths.empty()) on_drop(paths);
    } catch (...) {
    }
    return 0;
  }
  const WNDPROC previous = hook->previous;
  if (message == WM_NCDESTROY) remove_hook(window, hook);  // the last message the window gets
  return CallWindowProcW(previous, window, message, wparam, lparam);
}

}  // namespace

bool native_file_drops_available() { return true; }

bool accept_native_file_drops(std::uintptr_t window, FileDropHandler on_drop) {
  const HWND top = GetAncestor(reinterpret_cast<HWND>(window), GA_ROOT);
  if (!top || !IsWindow(top)) return false;
  if (auto* hook = static_cast<DropHook*>(GetPropW(top, HOOK_PROPERTY))) {
    hook->on_drop = std::move(on_drop);
    return true;
  }
  auto hook = std::make_unique<DropHook>();
  hook->on_drop = std::move(on_drop);
  if (!SetPropW(top, HOOK_PROPERTY, hook.get())) return false;
  hook->previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(file_drop_window_procedure)));
  if (!hook->previous) {
    RemovePropW(top, HOOK_PROPERTY);
    return false;
  }
  hook.release();  // the window owns it now: freed at WM_NCDESTROY
  DragAcceptFiles(top, TRUE);
  // Run elevated, the program still takes drops from Explorer, which runs with fewer
  // rights and whose messages Windows would otherwise filter out.
  for (const UINT message : {static_cast<UINT>(WM_DROPFILES), static_cast<UINT>(WM_COPYDATA), WM_COPYGLOBALDATA}) {
    ChangeWindowMessageFilterEx(top, message, MSGFLT_ALLOW, nullptr);
  }
  return true;
}

}  // namespace ostrimo::platform
