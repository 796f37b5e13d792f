// What passes between the worksheet functions and the host's evaluators: text
// arguments in the host's narrow form, the host's fixed text buffers and
// record fields read back within their sizes, and owners of the lists and grids
// the host allocates, which go back to the host's SM_free.
#pragma once
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "hostapi/hostsheet.h"
#include "hostapi/hostsys.h"
#include "platform/bstr.h"

// A BSTR argument as ANSI text; a null BSTR stays a null pointer for the host.
class HostText {
public:
    explicit HostText(BSTR text)
        : null_(text == nullptr), text_(platform::WideToAnsi({text ? text : L"", text ? SysStringLen(text) : 0u})) {}
    const char* get() const noexcept { return null_ ? nullptr : text_.c_str(); }
    // The same text where the host may write into it.
    char* writable() noexcept { return null_ ? nullptr : text_.data(); }

private:
    bool null_;
    std::string text_;
};

// A text buffer of the size the host's contract gives, zeroed.
template <std::size_t N>
using HostBuffer = std::array<char, N>;

// The text of a host buffer or record field, read no further than its size.
template <std::size_t N>
std::string TextOf(const std::array<char, N>& buffer) {
    return std::string(buffer.data(), strnlen(buffer.data(), N));
}
template <std::size_t N>
std::string TextOf(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// A host list: every node, following next to the end, is freed on scope exit.
template <class Node>
class HostList {
public:
    HostList() noexcept = default;
    ~HostList() {
        while (head_) SM_free(std::exchange(head_, head_->next));
    }
    HostList(const HostList&) = delete;
    HostList& operator=(const HostList&) = delete;

    Node** put() noexcept { return &head_; }
    const Node* head() const noexcept { return head_; }
    // After a failed evaluation what the host left in the out pointer is not
    // ours: the host frees its own blocks on failure, so none is freed here.
    void LeaveToHost() noexcept { head_ = nullptr; }

private:
    Node* head_ = nullptr;
};

// The face data of a surface evaluation: its records block (rows[0]) and then
// its row-pointer block are freed on scope exit.
class HostFace {
public:
    HostFace() noexcept { std::memset(&face_, 0, sizeof face_); }
    ~HostFace() {
        if (!face_.rows) return;
        SM_free(face_.rows[0]);
        SM_free(face_.rows);
    }
    HostFace(const HostFace&) = delete;
    HostFace& operator=(const HostFace&) = delete;

    SPRD_face_data_t* put() noexcept { return &face_; }
    // After a failed evaluation the grid is the host's, as for HostList.
    void LeaveToHost() noexcept { face_.rows = nullptr; }
    const SPRD_face_data_t& get() const noexcept { return face_; }
    // The value at v row j and u column k: the last double of its record.
    double Value(int j, int k) const noexcept {
        return face_.rows[j][static_cast<std::size_t>(k) * kSurfaceRecordDoubles + (kSurfaceRecordDoubles - 1)];
    }

private:
    SPRD_face_data_t face_;
};
