// Helpers shared by the entries of every interface.
#pragma once

// Interface 1, slot 9: ends the host's modal spreadsheet loop.
void XLExitLoop();
