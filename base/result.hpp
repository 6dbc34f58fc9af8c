// A value or the reason there is none: how the libraries report failures, to be
// turned into messages by the command line or the window.
#pragma once

#include <optional>
#include <utility>
#include <variant>

#include "base/error.hpp"

namespace ostrimo {

// Wraps an error value so that a Result can be built from it unambiguously.
template <typename E>
struct Failure {
  E error;
};

template <typename E>
Failure<E> failure(E error) {
  return Failure<E>{std::move(error)};
}

// Result<T> carries an Error; a few planners report a reason of their own type.
template <typename T, typename E = Error>
class Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(Failure<E> failed) : state_(std::in_place_index<1>, std::move(failed.error)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // The value; only when ok().
  const T& value() const& { return std::get<0>(state_); }
  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const T& operator*() const& { return value(); }
  const T* operator->() const { return &value(); }

  // The reason; only when !ok().
  const E& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

// Done, or the reason it was not: for what has no value to give.
template <typename E>
class Result<void, E> {
 public:
  Result() = default;
  Result(Failure<E> failed) : error_(std::move(failed.error)) {}  // NOLINT: implicit by design

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }

  // The reason; only when !ok().
  const E& error() const { return *error_; }

 private:
  std::optional<E> error_;
};

}  // namespace ostrimo
