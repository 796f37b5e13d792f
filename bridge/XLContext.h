// The record of one spreadsheet session, handed to the host as an opaque pointer.
#pragma once

class XLContext;
