/*
 * Maps the engine's result code to an action and a text id, then builds the alert wording from
 * them. FindResultRule picks the row, and ResultAlertText turns that row into text through the
 * caller's lookup function, so nothing here depends on a window or on where the texts are kept.
 */
#include "wizard/result_text.h"

#include "engine/result.h"
#include "wizard/format_text.h"

namespace {

const SResultRule kRules[] = {
    {INST_E_VERSION_REQUEST, ResultAction::kVersionRequest, L"@error_check_version"},
    {INST_E_NEWER_INSTALLED, ResultAction::kAlert, L"@error_unsupported_version"},
    {INST_E_CANCELLED, ResultAction::kCancelled, nullptr},
    {INST_E_TEMP_FOLDER, ResultAction::kAlert, L"@error_themp"},
    {INST_E_PACKAGE, ResultAction::kAlert, L"@error_file"},
    {INST_E_DOWNLOAD, ResultAction::kAlert, L"@error_check_version"},
    {INST_E_INSTALL, ResultAction::kInstallerError, L"@error_msi"},
    {INST_E_LICENCE_DECLINED, ResultAction::kFailedPage, nullptr},
    {INST_E_UNSUPPORTED_INSTALLED, ResultAction::kAlert, L"@error_unsupported_version"},
    {INST_E_SAME_VERSION, ResultAction::kAlert, L"@error_version_same"},
};

const SResultRule kDefaultRule = {0, ResultAction::kErrorCode, L"@error_code"};

}  // namespace

const SResultRule& FindResultRule(int32_t result) {
  for (const SResultRule& rule : kRules)
    if (rule.result == result) return rule;
  return kDefaultRule;
}

std::wstring ResultAlertText(const SResultRule& rule, int32_t result,
                             const std::wstring& installerError,
                             const std::function<std::wstring(const wchar_t*)>& lookup) {
  switch (rule.action) {
    case ResultAction::kAlert:
    case ResultAction::kVersionRequest:
      return lookup(rule.textId);
    case ResultAction::kInstallerError:
      if (installerError.empty()) return lookup(rule.textId);
      return FormatText(lookup(L"@error"), {installerError});
    case ResultAction::kErrorCode:
      // Filled from the inside out: the number goes into "@error_code", and that sentence into
      // "@error". The code is printed as a signed decimal, so 0x80004005 reads -2147467259.
      return FormatText(lookup(L"@error"),
                        {FormatText(lookup(rule.textId), {std::to_wstring(result)})});
    // The table rows with these actions have a null textId, so they must not reach lookup.
    case ResultAction::kCancelled:
    case ResultAction::kFailedPage:
      break;
  }
  return std::wstring();
}
