#include "standin_world.h"

namespace excel_standin {
namespace {

void ReleaseSinks(ApplicationModel& app) noexcept {
    for (auto& book : app.workbooks) book->event_sinks.clear();
}

}  // namespace

void StandinState::ReleaseClientObjects() noexcept {
    addin.event_sink = nullptr;
    addin.function_interface = nullptr;
    if (application) ReleaseSinks(*application);
    for (auto& instance : private_instances) ReleaseSinks(*instance);
}

StandinState& World() {
    static StandinState state;
    return state;
}

}  // namespace excel_standin
