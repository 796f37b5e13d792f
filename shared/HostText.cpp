#include "HostText.h"

#include "platform/win.h"

std::size_t XL__host_char_size(std::string_view text, std::size_t pos) noexcept {
    if (pos + 1 < text.size() && text[pos + 1] != '\0' && IsDBCSLeadByte(static_cast<BYTE>(text[pos]))) return 2;
    return 1;
}

std::size_t XL__find_host_char(std::string_view text, char c) noexcept {
    for (std::size_t pos = 0; pos < text.size(); pos += XL__host_char_size(text, pos)) {
        if (text[pos] == c) return pos;
    }
    return std::string_view::npos;
}

std::size_t XL__find_last_host_char(std::string_view text, char c) noexcept {
    std::size_t last = std::string_view::npos;
    for (std::size_t pos = 0; pos < text.size(); pos += XL__host_char_size(text, pos)) {
        if (text[pos] == c) last = pos;
    }
    return last;
}
