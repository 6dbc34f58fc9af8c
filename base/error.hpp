// Why something the libraries were asked to do did not happen: a kind the faces act on
// and the words that explain it, turned into messages only by the command line or the
// window.
#pragma once

#include <string>
#include <utility>

namespace ostrimo {

struct Error {
  enum class Kind {
    not_found,   // a program or file that is not there
    permission,  // the system refused access
    exited,      // a program ended with a status other than 0 (exit_status)
    timed_out,   // a program ran past its time limit and was ended
    cancelled,   // the caller's cancel token was pulled
    bad_input,   // what was read cannot be used
    other,       // anything else the system reports
  };
  Kind kind = Kind::other;
  std::string message;  // the system's or the program's own words; may be empty
  int exit_status = 0;  // exited: the status

  static Error of(Kind kind, std::string message = {}) { return Error{kind, std::move(message), 0}; }
  static Error exited_with(int status, std::string message = {}) {
    return Error{Kind::exited, std::move(message), status};
  }
};

}  // namespace ostrimo
