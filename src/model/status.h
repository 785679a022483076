// Results of operations that can fail in ways the user must be told about: a Status carries a
// message; Result<T> carries a value or a message. Errors are values, never swallowed.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace vantrel {

class [[nodiscard]] Status {
 public:
  static Status Ok() { return Status(); }
  static Status Error(std::string message) {
    Status s;
    s.ok_ = false;
    s.message_ = std::move(message);
    return s;
  }
  // The error of a typed field that was refused, with where the field is, so that the window
  // can mark it: the command's own number for the field (in a grid its column) and its row.
  static Status Refused(std::string message, int field, int row = 0) {
    Status s = Error(std::move(message));
    s.field_ = field;
    s.row_ = row;
    return s;
  }
  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& message() const { return message_; }
  int field() const { return field_; }  // -1: no field
  int row() const { return row_; }

 private:
  bool ok_ = true;
  std::string message_;
  int field_ = -1;
  int row_ = 0;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Status error) : error_(std::move(error)) {}
  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  const std::string& message() const { return error_.message(); }
  const Status& status() const { return error_; }

 private:
  std::optional<T> value_;
  Status error_ = Status::Ok();
};

}  // namespace vantrel
