/*
 * Supplies fixed answers to theme lookups and holds one process-wide theme pointer. The pointer
 * isn't owned: whoever passes a theme to SetGuiTheme must keep it alive while GetGuiTheme can
 * still return it.
 */
#include "gui/theme.h"

CGuiTheme::~CGuiTheme() = default;
DWORD CGuiTheme::GetThemeColor(DWORD) { return 0; }
DWORD CGuiTheme::GetThemeValue(DWORD) { return 0; }
DWORD CGuiTheme::GetThemeFlags(DWORD) { return 0; }
SIZE* CGuiTheme::GetMetrics(SIZE* size, int) { return size; }

SIZE* CSimpleGuiTheme::GetMetrics(SIZE* size, int kind) {
  if (!size) return size;
  switch (kind) {
    case 1: *size = SIZE{55, 13}; break;
    case 2: *size = SIZE{43, 16}; break;
    default: *size = SIZE{0, 0}; break;
  }
  return size;
}

namespace {
CGuiTheme*& ThemeSlot() {
  static CGuiTheme* theme = nullptr;
  return theme;
}
}  // namespace

CGuiTheme* GetGuiTheme() { return ThemeSlot(); }
void SetGuiTheme(CGuiTheme* theme) { ThemeSlot() = theme; }
