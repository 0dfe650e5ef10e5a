#pragma once

// Checked conversions and size arithmetic for integers that come from
// outside data (file bytes, font programs, dictionaries, profiles). A value
// that does not fit where it goes is damage, not something to truncate or
// wrap: the Checked forms throw std::range_error, which each parser turns
// into its own failure result; the Try forms return nothing instead, for
// callers whose failure result is right at hand. Every test is on the exact
// mathematical value, so signed and unsigned operands mix safely.

#include <concepts>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace zorva {

// Integers proper: the character types and bool are not sizes or counts.
template <class T>
concept CheckedInteger =
    std::integral<T> && !std::same_as<std::remove_cv_t<T>, bool> &&
    !std::same_as<std::remove_cv_t<T>, char> && !std::same_as<std::remove_cv_t<T>, wchar_t> &&
    !std::same_as<std::remove_cv_t<T>, char8_t> && !std::same_as<std::remove_cv_t<T>, char16_t> &&
    !std::same_as<std::remove_cv_t<T>, char32_t>;

namespace checked_detail {

enum class Op { Add, Mul };

// a op b computed exactly, as a To, or else as the type the plain expression
// has; nothing when the exact result does not fit that type.
template <class To, Op op, class A, class B>
constexpr auto Exact(A a, B b) noexcept {
    using R = std::conditional_t<std::is_void_v<To>, decltype(a + b), To>;
    static_assert(CheckedInteger<R>, "the result must be an integer type");
    R r{};
    const bool overflow = op == Op::Add ? __builtin_add_overflow(a, b, &r) : __builtin_mul_overflow(a, b, &r);
    return overflow ? std::nullopt : std::optional<R>(r);
}

template <class R>
constexpr R OrThrow(std::optional<R> r, const char* what) {
    if (!r) throw std::range_error(what);
    return *r;
}

}  // namespace checked_detail

// v as a To; nothing when it does not fit.
template <CheckedInteger To, CheckedInteger From>
constexpr std::optional<To> TryCast(From v) noexcept {
    return std::in_range<To>(v) ? std::optional<To>(static_cast<To>(v)) : std::nullopt;
}

// v as a To; throws std::range_error when it does not fit.
template <CheckedInteger To, CheckedInteger From>
constexpr To CheckedCast(From v) {
    if (!std::in_range<To>(v)) throw std::range_error("integer value out of range");
    return static_cast<To>(v);
}

// a + b and a * b computed exactly, as a To (by default the type the plain
// expression has); nothing when the exact result does not fit.
template <class To = void, CheckedInteger A, CheckedInteger B>
constexpr auto TryAdd(A a, B b) noexcept {
    return checked_detail::Exact<To, checked_detail::Op::Add>(a, b);
}
template <class To = void, CheckedInteger A, CheckedInteger B>
constexpr auto TryMul(A a, B b) noexcept {
    return checked_detail::Exact<To, checked_detail::Op::Mul>(a, b);
}

// As TryAdd and TryMul; throw std::range_error when the result does not fit.
template <class To = void, CheckedInteger A, CheckedInteger B>
constexpr auto CheckedAdd(A a, B b) {
    return checked_detail::OrThrow(TryAdd<To>(a, b), "integer sum out of range");
}
template <class To = void, CheckedInteger A, CheckedInteger B>
constexpr auto CheckedMul(A a, B b) {
    return checked_detail::OrThrow(TryMul<To>(a, b), "integer product out of range");
}

}  // namespace zorva
