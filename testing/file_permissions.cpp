/*
 * Lowers the effective capabilities on construction and restores them on destruction, by raw
 * capget and capset calls. Process id 0 in their header means the calling thread, so both ends
 * belong on the same thread.
 */
#include "testing/file_permissions.hpp"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ostrimo::testing {
namespace {

constexpr unsigned BYPASS_BITS = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// Version 3 spreads the capabilities over two 32-bit structs; both bypass bits lie in the first.
bool read_capabilities(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capget, &header, data) == 0;
}

bool set_caps(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

FilePermissionsEnforced::FilePermissionsEnforced() {
  __user_cap_data_struct data[2]{};
  if (!read_capabilities(data)) return;
  saved_effective_ = data[0].effective;
  if ((data[0].effective & BYPASS_BITS) == 0) {
    active_ = true;
    return;
  }
  // The permitted set keeps the bits, which is what lets the destructor raise them again.
  data[0].effective &= ~BYPASS_BITS;
  dropped_ = active_ = set_caps(data);
}

FilePermissionsEnforced::~FilePermissionsEnforced() {
  if (!dropped_) return;
  __user_cap_data_struct data[2]{};
  if (!read_capabilities(data)) return;
  data[0].effective = saved_effective_;
  set_caps(data);
}

}  // namespace ostrimo::testing
