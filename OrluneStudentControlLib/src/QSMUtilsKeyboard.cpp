#include "QSMUtilsKeyboard.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <array>
#include <utility>

namespace orlune {

namespace {

struct ScanKey {
    std::uint16_t scan;
    std::uint16_t linuxKey;
};

// Sorted by scan code. Ctrl goes to Control (the role Command plays on the
// other platform); both Shift scan codes go to the left Shift; the Windows
// application key goes to the Menu key (KEY_COMPOSE), which opens the same
// context menu. 41, 56 (Alt), 69, 70, 84 to 86 and 89 to 92 are absent.
constexpr std::array<ScanKey, 82> kScanKeys = {{
    {1, KEY_ESC},        {2, KEY_1},           {3, KEY_2},          {4, KEY_3},           {5, KEY_4},
    {6, KEY_5},          {7, KEY_6},           {8, KEY_7},          {9, KEY_8},           {10, KEY_9},
    {11, KEY_0},         {12, KEY_MINUS},      {13, KEY_EQUAL},     {14, KEY_BACKSPACE},  {15, KEY_TAB},
    {16, KEY_Q},         {17, KEY_W},          {18, KEY_E},         {19, KEY_R},          {20, KEY_T},
    {21, KEY_Y},         {22, KEY_U},          {23, KEY_I},         {24, KEY_O},          {25, KEY_P},
    {26, KEY_LEFTBRACE}, {27, KEY_RIGHTBRACE}, {28, KEY_ENTER},     {29, KEY_LEFTCTRL},   {30, KEY_A},
    {31, KEY_S},         {32, KEY_D},          {33, KEY_F},         {34, KEY_G},          {35, KEY_H},
    {36, KEY_J},         {37, KEY_K},          {38, KEY_L},         {39, KEY_SEMICOLON},  {40, KEY_APOSTROPHE},
    {42, KEY_LEFTSHIFT}, {43, KEY_BACKSLASH},  {44, KEY_Z},         {45, KEY_X},          {46, KEY_C},
    {47, KEY_V},         {48, KEY_B},          {49, KEY_N},         {50, KEY_M},          {51, KEY_COMMA},
    {52, KEY_DOT},       {53, KEY_SLASH},      {54, KEY_LEFTSHIFT}, {55, KEY_KPASTERISK}, {57, KEY_SPACE},
    {58, KEY_CAPSLOCK},  {59, KEY_F1},         {60, KEY_F2},        {61, KEY_F3},         {62, KEY_F4},
    {63, KEY_F5},        {64, KEY_F6},         {65, KEY_F7},        {66, KEY_F8},         {67, KEY_F9},
    {68, KEY_F10},       {71, KEY_KP7},        {72, KEY_UP},        {73, KEY_PAGEUP},     {74, KEY_KPMINUS},
    {75, KEY_LEFT},      {76, KEY_KP5},        {77, KEY_RIGHT},     {78, KEY_KPPLUS},     {79, KEY_KP1},
    {80, KEY_DOWN},      {81, KEY_PAGEDOWN},   {82, KEY_KP0},       {83, KEY_DELETE},     {87, KEY_F11},
    {88, KEY_F12},       {93, KEY_COMPOSE},
}};

// X numbers keys 8 above the kernel's input codes.
constexpr unsigned kXKeyCodeOffset = 8;

}  // namespace

QSMUtilsKeyboard::QSMUtilsKeyboard(std::shared_ptr<CX11InputInjector> pInjector) : m_pInjector(std::move(pInjector)) {}

std::optional<std::uint16_t> QSMUtilsKeyboard::LinuxKeyForScanCode(unsigned scanCode) {
    const auto it = std::lower_bound(kScanKeys.begin(), kScanKeys.end(), scanCode,
                                     [](const ScanKey& entry, unsigned code) { return entry.scan < code; });
    if (it == kScanKeys.end() || it->scan != scanCode) {
        return std::nullopt;
    }
    return it->linuxKey;
}

bool QSMUtilsKeyboard::keyPress(unsigned scanCode, CX11InputInjector::Modifiers modifiers) {
    return postKeyboardEvent(scanCode, true, modifiers);
}

bool QSMUtilsKeyboard::keyRelease(unsigned scanCode, CX11InputInjector::Modifiers modifiers) {
    return postKeyboardEvent(scanCode, false, modifiers);
}

bool QSMUtilsKeyboard::postKeyboardEvent(unsigned scanCode, bool bPressed, CX11InputInjector::Modifiers modifiers) {
    const auto linuxKey = LinuxKeyForScanCode(scanCode);
    if (!linuxKey || !m_pInjector) {
        return false;
    }
    return m_pInjector->Key(*linuxKey + kXKeyCodeOffset, bPressed, modifiers);
}

}  // namespace orlune
