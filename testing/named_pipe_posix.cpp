/*
 * Creates a FIFO with mkfifo for its owner alone; an existing path gives false.
 */
#include "testing/named_pipe.hpp"

#include <sys/stat.h>

namespace ostrimo::testing {

bool make_named_pipe(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

}  // namespace ostrimo::testing
