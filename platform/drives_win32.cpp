#include "platform/drives.hpp"

#include <windows.h>

#include <array>
#include <filesystem>
#include <system_error>

namespace ostrimo::platform {
namespace {

std::wstring wide_root(const std::string& root) {
  // Drive texts are ASCII: a letter, a colon and a backslash.
  return std::wstring(root.begin(), root.end());
}

// UTF-16 to UTF-8; a lone surrogate cannot be converted and makes the name unusable.
Result<std::string> utf8_text(const wchar_t* text, int length) {
  if (length == 0) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return failure(Error::of(Error::Kind::bad_input, "volume name is not valid UTF-16"));
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, out.data(), size, nullptr, nullptr);
  return out;
}

class WindowsDrives final : public DriveSource {
 public:
  std::optional<std::uint32_t> logical_drives() const override {
    // GetLogicalDrives returns 0 both for "no drives" and on failure; only a failure
    // sets the last error.
    SetLastError(ERROR_SUCCESS);
    const DWORD mask = GetLogicalDrives();
    if (mask == 0 && GetLastError() != ERROR_SUCCESS) return std::nullopt;
    return static_cast<std::uint32_t>(mask);
  }

  bool root_exists(const std::string& root) const override {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(wide_root(root)), error) && !error;
  }

  bool root_is_directory(const std::string& root) const override {
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::path(wide_root(root)), error) && !error;
  }

  std::optional<unsigned> drive_type(const std::string& root) const override {
    return static_cast<unsigned>(GetDriveTypeW(wide_root(root).c_str()));
  }

  Result<std::string> volume_name(const std::string& root) const override {
    // Only the volume name is asked for; the call's own result is not consulted, as
    // the zero-filled buffer stays empty when it fails.
    std::array<wchar_t, 1024> name{};
    GetVolumeInformationW(wide_root(root).c_str(), name.data(), static_cast<DWORD>(name.size()), nullptr,
                          nullptr, nullptr, nullptr, 0);
    name.back() = L'\0';
    return utf8_text(name.data(), static_cast<int>(wcslen(name.data())));
  }
};

}  // namespace

bool uses_drive_letters() { return true; }

const DriveSource& system_drives() {
  static const WindowsDrives drives;
  return drives;
}

}  // namespace ostrimo::platform
