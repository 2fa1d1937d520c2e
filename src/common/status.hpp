#pragma once
// How plain code says that something failed.
//
// A function that can fail returns a Status (or a Result<T> when it also
// yields a value) that the caller must look at, and puts what the user
// should read into the DiagnosticSink it was given, with the system's own
// caption and text. The status carries the kind of failure for the code
// that decides what to do next; it is not a second channel for messages.
// No null-for-error beside bool-plus-string beside empty-string.

#include <optional>
#include <string>
#include <utility>

namespace kestrova {

class [[nodiscard]] Status {
public:
    Status() = default;  // success
    static Status failure(std::string what) { return Status(std::move(what)); }

    bool ok() const { return !what_; }
    explicit operator bool() const { return ok(); }
    // A short account of the failure for logs and tests ("" on success).
    const std::string& what() const {
        static const std::string none;
        return what_ ? *what_ : none;
    }

private:
    explicit Status(std::string what) : what_(std::move(what)) {}
    std::optional<std::string> what_;
};

// A value, or the status saying why there is none.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Status failure) : status_(std::move(failure)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const Status& status() const { return status_; }

    T& value() & { return *value_; }
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

private:
    std::optional<T> value_;
    Status status_;
};

}  // namespace kestrova
