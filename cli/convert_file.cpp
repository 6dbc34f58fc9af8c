#include "cli/convert_file.hpp"

namespace ostrimo::cli {

bool convert_file_cli(const std::string&, const std::optional<std::string>&, const std::string&, const std::string&,
                      bool, const ClipValue&, const ClipValue&, const ClipValue&, bool, const Number&) {
  return false;
}

}  // namespace ostrimo::cli
