// Host texts are ANSI in the user's code page, which may be double-byte
// (932, 936, 949, 950): the second byte of a character can be "@" (0x40) or
// "\" (0x5C). These helpers scan such a text by character; positions and
// lengths stay in bytes.
#pragma once
#include <cstddef>
#include <string_view>

// The byte length of the character that starts at pos: 2 for a lead byte of
// the ANSI code page followed by another byte, else 1.
std::size_t XL__host_char_size(std::string_view text, std::size_t pos) noexcept;

// The byte position of the first character c (a single-byte character),
// never the second byte of a double-byte character; npos if none.
std::size_t XL__find_host_char(std::string_view text, char c) noexcept;

// The byte position of the last character c (a single-byte character),
// never the second byte of a double-byte character; npos if none.
std::size_t XL__find_last_host_char(std::string_view text, char c) noexcept;
