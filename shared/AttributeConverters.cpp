#include "AttributeConverters.h"

#include <array>
#include <cstring>

#include "shared/HostMemory.h"

namespace {

// Excel's constants, by the names of its object model.
constexpr int xlContinuous = 1, xlDot = -4118, xlDash = -4115, xlDashDotDot = 5, xlDashDot = 4;
constexpr int xlThin = 2, xlMedium = -4138, xlThick = 4;
constexpr int xlMarkerStyleNone = -4142, xlMarkerStyleSquare = 1, xlMarkerStyleDiamond = 2,
              xlMarkerStyleTriangle = 3, xlMarkerStyleCircle = 8, xlMarkerStylePlus = 9;
constexpr int xlColorIndexAutomatic = -4105;
constexpr int xlLeft = -4131, xlRight = -4152, xlCenter = -4108, xlGeneral = 1,
              xlCenterAcrossSelection = 7, xlJustify = -4130, xlFill = 5;
constexpr int xlTop = -4160, xlBottom = -4107;
constexpr int xlUnderlineStyleNone = -4142, xlUnderlineStyleSingle = 2, xlUnderlineStyleDouble = -4119,
              xlUnderlineStyleSingleAccounting = 4, xlUnderlineStyleDoubleAccounting = 5;
constexpr int xlHorizontal = -4128, xlVertical = -4166, xlUpward = -4171, xlDownward = -4170;
constexpr int xlPatternNone = -4142, xlPatternAutomatic = -4105, xlPatternSolid = 1, xlPatternGray75 = -4126,
              xlPatternGray50 = -4125, xlPatternGray25 = -4124, xlPatternGray16 = 17, xlPatternGray8 = 18,
              xlPatternHorizontal = -4128, xlPatternVertical = -4166, xlPatternDown = -4121, xlPatternUp = -4162,
              xlPatternCrissCross = 16, xlPatternLightHorizontal = 11, xlPatternLightVertical = 12,
              xlPatternLightDown = 13, xlPatternLightUp = 14, xlPatternGrid = 15, xlPatternSemiGray75 = 10,
              xlPatternChecker = 9;

constexpr int kHostOn = 2, kHostOff = 1;

// The entry for a host code that indexes a table from `first`, or the default.
template <std::size_t N>
int Lookup(const std::array<int, N>& table, int first, int code, int fallback) {
    if (code < first || code - first >= static_cast<int>(N)) return fallback;
    return table[static_cast<std::size_t>(code - first)];
}

// Font names by host code 0 to 15; other codes name Arial.
constexpr std::array<const char*, 16> kFontNames = {
    "Arial",   "Courier", "Times New Roman", "Arial",   "Courier", "Courier", "Century Schoolbook", "Arial",
    "Symbol",  "Courier", "Courier",         "Courier", "Courier", "Courier", "Courier",            "Courier"};

struct NamedFont {
    const char* name;
    int code;
};
constexpr std::array<NamedFont, 5> kFontCodes = {{
    {"Courier", 1}, {"Times New Roman", 2}, {"Arial", 3}, {"Century Schoolbook", 6}, {"Symbol", 8}}};

// Points by host size code 1 to 6.
constexpr std::array<int, 6> kFontPoints = {8, 10, 12, 14, 18, 24};

// XlLineStyle by host line style 0 to 4.
constexpr std::array<int, 5> kLineStyles = {xlContinuous, xlDot, xlDash, xlDashDotDot, xlDashDot};

// XlMarkerStyle by host marker 0 to 5.
constexpr std::array<int, 6> kMarkers = {xlMarkerStyleNone,     xlMarkerStyleSquare,  xlMarkerStyleCircle,
                                         xlMarkerStyleTriangle, xlMarkerStyleDiamond, xlMarkerStylePlus};

// Colour index by host colour 1 to 15, and host colour by colour index 0 to 15.
constexpr std::array<int, 15> kColorIndexes = {2, 1, 3, 4, 5, 8, 7, 6, 13, 12, 14, 9, 3, 15, 7};
constexpr std::array<int, 16> kHostColors = {1, 0, 3, 4, 5, 8, 7, 6, 12, 2, 5, 10, 9, 11, 15, 15};

// XlHAlign by host code 1 to 5.
constexpr std::array<int, 5> kHAligns = {xlLeft, xlRight, xlCenter, xlGeneral, xlCenterAcrossSelection};

// XlPattern by host pattern 1 to 67. Host pattern 1 is the solid fill that
// Excel's solid and automatic patterns read back as; "none" would clear the
// cell's fill colour in Excel.
constexpr int SO = xlPatternSolid, G75 = xlPatternGray75, G50 = xlPatternGray50, G25 = xlPatternGray25,
              G16 = xlPatternGray16, G8 = xlPatternGray8, HOR = xlPatternHorizontal, VER = xlPatternVertical,
              DN = xlPatternDown, UP = xlPatternUp, CC = xlPatternCrissCross, LH = xlPatternLightHorizontal,
              LV = xlPatternLightVertical, LD = xlPatternLightDown, LU = xlPatternLightUp, GR = xlPatternGrid,
              SG = xlPatternSemiGray75;
constexpr std::array<int, 67> kPatterns = {
    SO, G75, G50, G25, G16, G8, HOR, VER, DN, UP,  // 1-10
    CC, CC,  LH,  LV,  LD,  LU, GR,  GR,  SG, SG,  // 11-20
    LD, LU,  LH,  LV,  CC,  GR, DN,  UP,  HOR, VER,  // 21-30
    CC, GR,  DN,  UP,  HOR, VER, CC, GR,  DN,  UP,  // 31-40
    HOR, VER, CC, GR,  CC,  CC, GR,  CC,  GR,  CC,  // 41-50
    SG, SG,  GR,  SG,  GR,  GR, GR,  GR,  GR,  GR,  // 51-60
    CC, SG,  SG,  SG,  SG,  GR, CC};               // 61-67

VARIANT_BOOL OnOffToExcel(int flag) { return flag == kHostOn ? VARIANT_TRUE : VARIANT_FALSE; }
int OnOffFromExcel(VARIANT_BOOL excel) { return excel == VARIANT_TRUE ? kHostOn : kHostOff; }

}  // namespace

int XL__font_index_to_name(XLContext*, int font, char** name) {
    const char* text = (font >= 0 && font < static_cast<int>(kFontNames.size())) ? kFontNames[font] : "Arial";
    *name = XL__copy_string(text);
    return 1;
}

int XL__font_name_to_index(XLContext*, const char* name, int* font) {
    *font = 0;
    if (!name) return 1;
    for (const NamedFont& known : kFontCodes) {
        if (std::strcmp(name, known.name) == 0) {
            *font = known.code;
            break;
        }
    }
    return 1;
}

void XL__font_size_to_points(XLContext*, int size, int* points) { *points = Lookup(kFontPoints, 1, size, 10); }

void XL__font_size_from_points(XLContext*, int points, int* size) {
    if (points < 10) *size = 1;
    else if (points < 12) *size = 2;
    else if (points < 14) *size = 3;
    else if (points < 18) *size = 4;
    else if (points < 24) *size = 5;
    else *size = 6;
}

void XL__font_style_to_flags(int style, VARIANT_BOOL* bold, VARIANT_BOOL* italic) {
    const bool is_bold = style == 2 || style == 4;
    const bool is_italic = style == 3 || style == 4;
    *bold = is_bold ? VARIANT_TRUE : VARIANT_FALSE;
    *italic = is_italic ? VARIANT_TRUE : VARIANT_FALSE;
}

void XL__font_style_from_flags(VARIANT_BOOL bold, VARIANT_BOOL italic, int* style) {
    *style = 1 + (bold != 0 ? 1 : 0) + (italic != 0 ? 2 : 0);
}

void XL__line_style_to_excel(int style, int* excel) { *excel = Lookup(kLineStyles, 0, style, xlContinuous); }

void XL__line_style_from_excel(XLContext*, int excel, int* style) {
    switch (excel) {
        case xlDot: *style = 1; break;
        case xlDash: *style = 2; break;
        case xlDashDotDot: *style = 3; break;
        case xlDashDot: *style = 4; break;
        default: *style = 0; break;  // xlContinuous and the rest
    }
}

void XL__border_weight_to_excel(int weight, int* excel) {
    *excel = weight == 2 ? xlMedium : weight == 4 ? xlThick : xlThin;
}

void XL__border_weight_from_excel(XLContext*, int excel, int* weight) {
    *weight = excel == xlThick ? 4 : excel == xlMedium ? 2 : 1;
}

void XL__marker_to_excel(XLContext*, int marker, int* excel) {
    *excel = Lookup(kMarkers, 0, marker, xlMarkerStyleSquare);
}

void XL__marker_from_excel(XLContext*, int excel, int* marker) {
    switch (excel) {
        case xlMarkerStyleNone: *marker = 0; break;
        case xlMarkerStyleDiamond: *marker = 4; break;
        case xlMarkerStyleTriangle: *marker = 3; break;
        case xlMarkerStyleCircle: *marker = 2; break;
        case xlMarkerStylePlus: *marker = 5; break;
        default: *marker = 1; break;  // square and every other style
    }
}

void XL__color_to_excel(XLContext*, int color, int* excel) {
    if (color <= 0) *excel = xlColorIndexAutomatic;  // negative colours have no entry: automatic, as 0
    else if (color > 15) *excel = 15;
    else *excel = kColorIndexes[static_cast<std::size_t>(color - 1)];
}

void XL__color_from_excel(XLContext*, int excel, int* color) {
    if (excel < 0) *color = 0;  // automatic, none and every other negative index
    else if (excel > 15) *color = 15;
    else *color = kHostColors[static_cast<std::size_t>(excel)];
}

void XL__halign_to_excel(XLContext*, int align, int* excel) { *excel = Lookup(kHAligns, 1, align, xlLeft); }

void XL__halign_from_excel(XLContext*, int excel, int* align) {
    switch (excel) {
        case xlRight: *align = 2; break;
        case xlCenter: *align = 3; break;
        case xlGeneral: *align = 4; break;
        case xlCenterAcrossSelection: *align = 5; break;
        case xlLeft:
        case xlJustify:
        case xlFill:
        default: *align = 1; break;
    }
}

void XL__valign_to_excel(XLContext*, int align, int* excel) {
    *excel = align == 1 ? xlTop : align == 2 ? xlBottom : xlCenter;
}

void XL__valign_from_excel(XLContext*, int excel, int* align) {
    *align = excel == xlTop ? 1 : excel == xlBottom ? 2 : 3;
}

void XL__locked_to_excel(XLContext*, int flag, VARIANT_BOOL* excel) {
    *excel = OnOffToExcel(flag);
}
void XL__locked_from_excel(XLContext*, VARIANT_BOOL excel, int* flag) { *flag = OnOffFromExcel(excel); }
void XL__wrap_to_excel(XLContext*, int flag, VARIANT_BOOL* excel) {
    *excel = OnOffToExcel(flag);
}
void XL__wrap_from_excel(XLContext*, VARIANT_BOOL excel, int* flag) { *flag = OnOffFromExcel(excel); }
void XL__strikethrough_to_excel(XLContext*, int flag, VARIANT_BOOL* excel) {
    *excel = OnOffToExcel(flag);
}
void XL__strikethrough_from_excel(XLContext*, VARIANT_BOOL excel, int* flag) { *flag = OnOffFromExcel(excel); }

void XL__underline_to_excel(XLContext*, int underline, int* excel) {
    *excel = underline == 2 ? xlUnderlineStyleSingle : xlUnderlineStyleNone;
}

void XL__underline_from_excel(XLContext*, int excel, int* underline) {
    switch (excel) {
        case xlUnderlineStyleSingle:
        case xlUnderlineStyleDouble:
        case xlUnderlineStyleSingleAccounting:
        case xlUnderlineStyleDoubleAccounting: *underline = 2; break;
        default: *underline = 1; break;  // none and every other value
    }
}

void XL__orientation_to_excel(XLContext*, int orientation, int* excel) {
    switch (orientation) {
        case 2: *excel = xlVertical; break;
        case 3: *excel = xlUpward; break;
        case 4: *excel = xlDownward; break;
        default: *excel = xlHorizontal; break;
    }
}

void XL__orientation_from_excel(XLContext*, int excel, int* orientation) {
    switch (excel) {
        case xlUpward: *orientation = 3; break;
        case xlDownward: *orientation = 4; break;
        case xlVertical: *orientation = 2; break;
        default: *orientation = 1; break;  // horizontal, and an angle in degrees
    }
}

void XL__pattern_to_excel(XLContext*, int pattern, int* excel) {
    *excel = Lookup(kPatterns, 1, pattern, xlPatternNone);
}

void XL__pattern_from_excel(XLContext*, int excel, int* pattern) {
    switch (excel) {
        case xlPatternNone: *pattern = 0; break;
        case xlPatternGray75: *pattern = 2; break;
        case xlPatternGray50: *pattern = 3; break;
        case xlPatternGray25: *pattern = 4; break;
        case xlPatternGray16: *pattern = 5; break;
        case xlPatternGray8: *pattern = 6; break;
        case xlPatternHorizontal: *pattern = 7; break;
        case xlPatternVertical: *pattern = 8; break;
        case xlPatternChecker: *pattern = 56; break;
        case xlPatternSemiGray75: *pattern = 2; break;
        case xlPatternLightHorizontal: *pattern = 13; break;
        case xlPatternLightVertical: *pattern = 14; break;
        case xlPatternLightDown: *pattern = 15; break;
        case xlPatternLightUp: *pattern = 16; break;
        case xlPatternGrid: *pattern = 17; break;
        case xlPatternCrissCross: *pattern = 30; break;
        case xlPatternDown: *pattern = 9; break;
        case xlPatternUp: *pattern = 10; break;
        case xlPatternAutomatic:
        case xlPatternSolid:
        default: *pattern = 1; break;
    }
}
