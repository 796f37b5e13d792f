// Stand-in for the host's graphics library.
#include "hostapi/hostgfx.h"

#include "host_state.h"

void WINDOW_SYS_ask_screen_dimensions(int screen, WINDOW_SYS_screen_dimensions_s* dimensions) {
    hoststub::Record("WINDOW_SYS_ask_screen_dimensions", {std::to_string(screen)});
    if (dimensions) *dimensions = hoststub::State().screen;
}
