// What a register operation gives back: its value or a fault in plain words. Nothing in the
// register throws; a caller decides whether and how to tell the operator.
#pragma once

#include <QString>
#include <type_traits>
#include <utility>
#include <variant>

namespace records {

enum class Fault {
    Unwritable,    // read-only file or folder, full disk, missing folder
    Locked,        // another program held the register longer than the busy time-out
    Corrupt,       // not a database, or a damaged one
    NewerSchema,   // written by a later version of the program; left as it is
    NotARegister,  // a database of something else; left as it is
    NotFound,      // no such series or check
    Refused,       // the request does not fit what the register holds
    Failed,        // anything else the database reported
};

struct RegisterError {
    Fault fault = Fault::Failed;
    // One or two sentences for the operator, naming the file.
    QString message;
};

// The value of an operation without one.
struct Done {};

template <typename T>
class Result {
  public:
    Result(T value) : m_state(std::move(value)) {}
    Result(RegisterError error) : m_state(std::move(error)) {}

    bool Ok() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return Ok(); }
    const T& Value() const& { return std::get<T>(m_state); }
    T& Value() & { return std::get<T>(m_state); }
    T&& Value() && { return std::get<T>(std::move(m_state)); }
    const RegisterError& Error() const { return std::get<RegisterError>(m_state); }

    // The next step of an operation: f's result (a Result) when this holds a value, else this
    // failure. f is given the value, or nothing when it takes none.
    template <typename F>
    auto Then(F&& f) const {
        if constexpr (std::is_invocable_v<F, const T&>) {
            using Next = std::invoke_result_t<F, const T&>;
            return Ok() ? f(Value()) : Next(Error());
        } else {
            using Next = std::invoke_result_t<F>;
            return Ok() ? f() : Next(Error());
        }
    }
    // value when this holds a value, else this failure.
    template <typename U>
    Result<U> With(U value) const {
        if (!Ok()) {
            return Error();
        }
        return value;
    }

  private:
    std::variant<T, RegisterError> m_state;
};

using Status = Result<Done>;

}  // namespace records
