#include "MassProperties.h"

#include <array>

namespace {

constexpr MassSelection kSelections[] = {
    {0, 1},   // 1 area
    {1, 1},   // 2 volume
    {2, 1},   // 3 mass
    {3, 3},   // 4 centre of mass
    {6, 3},   // 5 first moments
    {9, 3},   // 6 moments of inertia, work
    {12, 3},  // 7 moments of inertia, centroidal
    {15, 1},  // 8 moment of inertia, spherical
    {16, 3},  // 9 products of inertia, work
    {19, 3},  // 10 products of inertia, centroidal
    {22, 9},  // 11 principal axes
    {31, 3},  // 12 principal moments of inertia
    {34, 3},  // 13 radii of gyration, work
    {37, 3},  // 14 radii of gyration, centroidal
    {40, 1},  // 15 radius of gyration, spherical
};
constexpr MassSelection kVolume = {1, 1};
constexpr MassSelection kDensity = {46, 1};

constexpr int B = kMassBlankCell;
constexpr MassReportRow kReport[] = {
    {"Density   =", 46},
    {"Area      =", 0},
    {"Volume    =", 1},
    {"Mass      =", 2},
    {" ", B}, {"First Moments", B},
    {"Mxc       =", 6}, {"Myc       =", 7}, {"Mzc       =", 8},
    {" ", B}, {"Center of Mass", B},
    {"Xcbar     =", 3}, {"Ycbar     =", 4}, {"Zcbar     =", 5},
    {" ", B}, {"Moments of Inertia (Work)", B},
    {"Ixxw      =", 9}, {"Iyyw      =", 10}, {"Izzw      =", 11},
    {" ", B}, {"Moments of Inertia (Centroidal)", B},
    {"Ixx       =", 12}, {"Iyy       =", 13}, {"Izz       =", 14},
    {" ", B}, {"Moment of Inertia (Spherical)", B},
    {"          =", 15},
    {" ", B}, {"Products of Inertia (Work)", B},
    {"Pyzw      =", 16}, {"Pxzw      =", 17}, {"Pxyw      =", 18},
    {" ", B}, {"Products of Inertia (Centroidal)", B},
    {"Pyz       =", 19}, {"Pxz       =", 20}, {"Pxy       =", 21},
    {" ", B}, {"Radii of Gyration (Work)", B},
    {"Rgxw      =", 34}, {"Rgyw      =", 35}, {"Rgzw      =", 36},
    {" ", B}, {"Radii of Gyration (Centroidal)", B},
    {"Rgx       =", 37}, {"Rgy       =", 38}, {"Rgz       =", 39},
    {" ", B}, {"Radii of Gyration (Spherical)", B},
    {"          =", 40},
    {" ", B}, {"Principal Axes", B},
    {"Xp(X)     =", 22}, {"Xp(Y)     =", 23}, {"Xp(Z)     =", 24},
    {"Yp(X)     =", 25}, {"Yp(Y)     =", 26}, {"Yp(Z)     =", 27},
    {"Zp(X)     =", 28}, {"Zp(Y)     =", 29}, {"Zp(Z)     =", 30},
    {" ", B}, {"Principal Moments of Inertia", B},
    {"Ixxp      =", 31}, {"Iyyp      =", 32}, {"Izzp      =", 33},
};
static_assert(std::size(kReport) == 66);

}  // namespace

MassSelection XL__mass_selection(int eval_type, int status) noexcept {
    if (status == 1) return kVolume;
    if (eval_type >= 1 && eval_type <= static_cast<int>(std::size(kSelections))) return kSelections[eval_type - 1];
    return kDensity;
}

std::span<const MassReportRow> XL__mass_report() noexcept { return kReport; }
