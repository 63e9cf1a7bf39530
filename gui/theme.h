// The process-wide theme. The controls take their look from their own
// properties and images; the theme only answers two metrics.
#pragma once

#include <windows.h>

class CGuiTheme {
 public:
  virtual ~CGuiTheme();
  // Theme lookups by a 32-bit id; this product's themes define none and
  // answer 0.
  virtual DWORD GetThemeColor(DWORD id);
  virtual DWORD GetThemeValue(DWORD id);
  virtual DWORD GetThemeFlags(DWORD id);
  // Writes the size for kind into *size and returns size. The base knows no
  // metrics and leaves *size untouched.
  virtual SIZE* GetMetrics(SIZE* size, int kind);
};

class CSimpleGuiTheme : public CGuiTheme {
 public:
  // 55 x 13 for kind 1, 43 x 16 for kind 2, 0 x 0 for any other kind.
  SIZE* GetMetrics(SIZE* size, int kind) override;
};

// The theme the application installed at start-up (null before).
CGuiTheme* GetGuiTheme();
void SetGuiTheme(CGuiTheme* theme);
