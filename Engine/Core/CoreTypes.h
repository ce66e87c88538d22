/*
 * Fixes the widths of the integer and character types that the other code builds on, with macros
 * for UTF-16 literals and for types that must not be copied.
 */
#pragma once

#include <cstddef>
#include <cstdint>

using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;
using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;

// Engine text is UTF-16 in memory on every platform.
using TCHAR = char16_t;
using ANSICHAR = char;
using UTF8CHAR = unsigned char;

#define TEXT(Literal) u##Literal

inline constexpr int32 MAX_int32 = 0x7fffffff;

#define UE_NONCOPYABLE(Type)            \
    Type(const Type&) = delete;         \
    Type& operator=(const Type&) = delete;
