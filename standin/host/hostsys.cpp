// Stand-in for the host's system-services library.
#include "hostapi/hostsys.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "host_state.h"

using hoststub::Record;
using hoststub::State;

void* SM_alloc(unsigned int size) {
    Record("SM_alloc", {std::to_string(size)});
    if (State().sm_alloc_failures > 0) {
        --State().sm_alloc_failures;
        return nullptr;
    }
    void* block = hoststub::AllocateGuarded(size);
    if (block) {
        State().live_blocks.insert(block);
        State().live_block_sizes[block] = size;
    }
    return block;
}

void SM_free(void* block) {
    Record("SM_free", {hoststub::PointerText(block)});
    if (!block) return;
    // A block the host never handed out is not freed (it would corrupt the heap).
    if (State().live_blocks.erase(block) == 0) return;
    const auto sized = State().live_block_sizes.find(block);
    if (sized != State().live_block_sizes.end()) {
        if (!hoststub::GuardIntact(block, sized->second)) {
            hoststub::ReportMemoryFault("an SM_alloc block of " + std::to_string(sized->second) +
                                        " bytes was written past its end");
        }
        State().live_block_sizes.erase(sized);
    }
    std::free(block);
}

int ERROR_lprintf(const char* format, ...) {
    char line[2048];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    Record("ERROR_lprintf", {line});
    State().log += line;
    return n;
}

const char* ENV_translate_variable(const char* name) {
    Record("ENV_translate_variable", {name ? name : "NULL"});
    auto& env = State().environment;
    auto it = env.find(name ? name : "");
    return it == env.end() ? nullptr : it->second.c_str();
}

#ifdef SHEETLNK_LEGACY

namespace {
struct Installation {
    ERROR_handler_t handler;
    std::jmp_buf* context;
};
std::vector<Installation>& Handlers() {
    static std::vector<Installation> handlers;
    return handlers;
}
}  // namespace

int ERROR_set_handler(ERROR_handler_t handler, std::jmp_buf* context) {
    Handlers().push_back({handler, context});
    const int id = static_cast<int>(Handlers().size());
    Record("ERROR_set_handler", {std::to_string(id)});
    return id;
}

void ERROR_cancel_handler(int installation) {
    Record("ERROR_cancel_handler", {std::to_string(installation)});
    if (installation > 0 && static_cast<std::size_t>(installation) <= Handlers().size())
        Handlers().resize(static_cast<std::size_t>(installation) - 1);
}

void ERROR__default_handler(std::jmp_buf* context, int code) {
    Record("ERROR__default_handler", {std::to_string(code)});
    std::longjmp(*context, code ? code : 1);
}

// Raises a host error the legacy way: into the innermost installed handler.
extern "C" __declspec(dllexport) void HOSTSTUB_raise_error(int code) {
    Record("HOSTSTUB_raise_error", {std::to_string(code)});
    if (Handlers().empty()) std::abort();
    Installation top = Handlers().back();
    top.handler(top.context, code);
}

#else

namespace {
class SyslogBuffer : public std::stringbuf {
protected:
    int sync() override {
        State().syslog_text += str();
        str("");
        return 0;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        State().syslog_text.append(s, static_cast<std::size_t>(n));
        return n;
    }
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) State().syslog_text.push_back(static_cast<char>(c));
        return c;
    }
};
SyslogBuffer g_syslog_buffer;
}  // namespace

namespace TMZ {

std::ostream syslog(&g_syslog_buffer);

namespace Error {

void Exception::Locate(const char* file, int line, int depth) const {
    Record("TMZ::Error::Exception::Locate", {what(), file ? file : "NULL", std::to_string(line), std::to_string(depth)});
}

void Exception::Report(int flags) const {
    Record("TMZ::Error::Exception::Report", {what(), std::to_string(flags)});
}

Severe::Severe() { Record("TMZ::Error::Severe::Severe"); }

Severe::~Severe() { Record("TMZ::Error::Severe::~Severe"); }

namespace {
class Converted : public Exception {
public:
    explicit Converted(std::string text) : text_(std::move(text)) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};
}  // namespace

const Exception& Severe::Convert(const std::exception& caught) {
    Record("TMZ::Error::Severe::Convert", {caught.what()});
    static Converted converted("");
    converted = Converted(std::string("converted: ") + caught.what());
    return converted;
}

}  // namespace Error
}  // namespace TMZ

#endif
