// The taskbar's flash on Windows (under Wine in the Windows leg): the mark goes on the
// top-level window that holds the toolkit's inner window, and a window that is not there
// gives false.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/window_attention.hpp"

namespace ostrimo::platform {
namespace {

TEST(WindowAttentionWin32, TheTopLevelWindowOfAnInnerOneFlashes) {
  const HWND top = CreateWindowExW(0, L"STATIC", L"Ostrimo attention test", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                   nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(top, nullptr);
  const HWND inner = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 50, top, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(inner, nullptr);
  ShowWindow(top, SW_SHOWNOACTIVATE);
  EXPECT_TRUE(mark_window_wanting_attention(nullptr, reinterpret_cast<std::uintptr_t>(inner), true));
  EXPECT_TRUE(mark_window_wanting_attention(nullptr, reinterpret_cast<std::uintptr_t>(inner), false));
  DestroyWindow(top);
  // Gone (the toolkit's id of a window closed meanwhile): nothing to mark.
  EXPECT_FALSE(mark_window_wanting_attention(nullptr, reinterpret_cast<std::uintptr_t>(inner), true));
  EXPECT_FALSE(mark_window_wanting_attention(nullptr, 0, true));
}

}  // namespace
}  // namespace ostrimo::platform
