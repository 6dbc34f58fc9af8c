#include "cli/batch_convert.hpp"

namespace ostrimo::cli {

int batch_convert_json(const std::string&, bool, bool) { return 1; }

int batch_convert(const std::vector<std::string>&, const std::string&, const std::string&, bool, const ClipValue&,
                  const ClipValue&, const ClipValue&) {
  return 1;
}

}  // namespace ostrimo::cli
