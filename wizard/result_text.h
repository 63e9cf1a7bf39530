// What the installer window does with each result a run of the engine ends
// with: one table row per known result, a default row for the rest.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

enum class ResultAction {
  kAlert,            // alert with the row's text, then the failed finish page
  kVersionRequest,   // proxy question when a proxy record is known, else kAlert
  kCancelled,        // window closes when the close was confirmed, else kFailedPage
  kInstallerError,   // "@error" around the installer's own text, else the row's text
  kFailedPage,       // failed finish page without an alert
  kErrorCode,        // "@error" around "@error_code" with the number
};

struct SResultRule {
  int32_t result;
  ResultAction action;
  const wchar_t* textId;  // null where the action names no text
};

// The row of `result`; results without a row get the default row (its
// `result` field is 0).
const SResultRule& FindResultRule(int32_t result);

// The alert text of an action that shows one: kAlert and kVersionRequest
// the row's text, kInstallerError "@error" filled with the installer's text
// (or the row's text when that is empty), kErrorCode "@error" filled with
// "@error_code" filled with the result in decimal. Empty for the others.
std::wstring ResultAlertText(const SResultRule& rule, int32_t result,
                             const std::wstring& installerError,
                             const std::function<std::wstring(const wchar_t*)>& lookup);
