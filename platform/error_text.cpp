/*
 * Sorts failures into the three kinds of Error and pairs each with a message, matching errno
 * numbers directly and error codes through portable conditions.
 */
#include "platform/error_text.hpp"

#include <cerrno>

namespace ostrimo::platform {

// The C library's numbers, which both systems share for these.
Error::Kind error_kind(int error_number) {
  switch (error_number) {
    case ENOENT:
    case ENOTDIR:
      return Error::Kind::not_found;
    case EACCES:
    case EPERM:
    case EROFS:
      return Error::Kind::permission;
    default:
      return Error::Kind::other;
  }
}

Error::Kind error_kind(const std::error_code& code) {
  // Comparing with std::errc goes through the code's category, so a system code can match even
  // when its number is not an errno value; comparing the bare number would miss it.
  if (code == std::errc::no_such_file_or_directory || code == std::errc::not_a_directory) {
    return Error::Kind::not_found;
  }
  if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted ||
      code == std::errc::read_only_file_system) {
    return Error::Kind::permission;
  }
  return Error::Kind::other;
}

Error system_error(int error_number) { return Error::of(error_kind(error_number), error_text(error_number)); }

Error system_error(int error_number, const std::string& subject) {
  return Error::of(error_kind(error_number), error_text(error_number, subject));
}

Error system_error(const std::error_code& code, const std::string& subject) {
  // The text comes from the code's own category, since its number need not mean anything to
  // error_text().
  return Error::of(error_kind(code), code.message() + ": " + subject);
}

}  // namespace ostrimo::platform
