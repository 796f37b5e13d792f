// What the session's life asks of the menus: taking a session's controls off
// Excel's menu bar when it quits, and when it ends however it ends.
#pragma once

class XLContext;

// What XL_quit does to the menu bar: the session's menus, items and changed
// built-in popups come off it, reached through the Excel the session still
// holds (its Application, else its workbook's). A bar that cannot be reached
// is raised.
void XL__remove_session_menus(XLContext* ctx);

// The session ends (it shuts down, or its record is deleted): what it still
// has on the bar comes off, through the Excel it still holds (only when
// reach_bar), and its callback slots go back to the pool, but a slot whose
// control could not be removed stays taken so that no other session's item
// gets its macro name. The last session to end also removes what ended
// sessions left on the bar. Idempotent; catches everything.
void XL__end_session_menus(XLContext* ctx, bool reach_bar = true) noexcept;
