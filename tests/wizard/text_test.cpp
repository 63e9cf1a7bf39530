// The wizard's platform-free text pieces: translated formats filled without
// the C library's printf, megabytes and time-left words of the download
// page, and the table from engine results to messages.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/result.h"
#include "wizard/format_text.h"
#include "wizard/progress_text.h"
#include "wizard/result_text.h"

namespace {

// Every row gets the same two arguments, 12.5 and 100.0, so the expected text shows which
// conversions use one up. The letter, width and precision don't matter: %d and %.1f insert the
// argument as given, and %-10ls adds no padding. %% becomes a single percent sign and takes no
// argument, so the %.1f after it still gets 12.5. Arguments left over are dropped.
TEST(FormatText, FillsConversionsInOrderAndKeepsEverythingElse) {
  struct Row {
    const wchar_t* format;
    std::wstring expected;
  } rows[] = {
      {L"%s MB / %s MB", L"12.5 MB / 100.0 MB"},
      {L"<A>%s <TEXTCOLOR=#005599> Change...</TEXTCOLOR></A>", L"<A>12.5 <TEXTCOLOR=#005599> Change...</TEXTCOLOR></A>"},
      {L"Error %d.", L"Error 12.5."},
      {L"100%% done %.1f", L"100% done 12.5"},
      {L"no conversions", L"no conversions"},
      {L"%s %s %s", L"12.5 100.0 "},   // a third conversion without argument is empty
      {L"%n%p %", L"%n%p %"},          // not conversions this knows: written as they stand
      {L"%-10ls|", L"12.5|"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(FormatText(row.format, {L"12.5", L"100.0"}), row.expected) << row.format;
}

// A megabyte here is 1048576 bytes, so 13107200 bytes give 12.5. The percentage is cut down to a
// whole number, 12, and a total of zero yields 0 instead of a division by zero.
TEST(ProgressText, PercentAndMegabytes) {
  EXPECT_EQ(ProgressPercent(13107200u, 104857600u), 12);  // 12.5 of 100 MB
  EXPECT_EQ(ProgressPercent(1, 0), 0);
  EXPECT_EQ(ProgressPercent(104857600u, 104857600u), 100);
  EXPECT_EQ(FormatMegabytes(13107200u), L"12.5");
  EXPECT_EQ(FormatMegabytes(104857600u), L"100.0");
  EXPECT_EQ(FormatMegabytes(0), L"0.0");
  // The decimal separator is the caller's choice, with a point when none is passed.
  EXPECT_EQ(FormatMegabytes(13107200u, L','), L"12,5") << "Deutsch and most others";
  EXPECT_EQ(FormatMegabytes(104857600u, L','), L"100,0");
}

// H, M and S take pieces 0, 1 and 2 of the semicolon list. With only two words, S finds no piece
// and is replaced by nothing, which leaves the space before it.
TEST(ProgressText, UnitWordsReplaceTheMarkers) {
  EXPECT_EQ(ReplaceTimeUnits(L"1 H, 5 M, 9 S", L"hod;min;sek"), L"1 hod, 5 min, 9 sek");
  EXPECT_EQ(ReplaceTimeUnits(L"2 M, 5 S", L"hour;min;sec"), L"2 min, 5 sec");
  EXPECT_EQ(ReplaceTimeUnits(L"59 S", L"hour;min"), L"59 ");  // a missing word
  EXPECT_EQ(SplitPiece(L"a;b;c", L';', 2), L"c");
  EXPECT_EQ(SplitPiece(L"a;b;c", L';', 3), L"");
}

// Plays the translation lookup for the result tests. An id missing from the map gives "?", so a
// wrong id can't pass for the empty text some rows expect.
std::wstring Lookup(const wchar_t* id) {
  static const std::map<std::wstring, std::wstring> texts = {
      {L"@error", L"[E:%s]"},
      {L"@error_code", L"[code %d]"},
      {L"@error_msi", L"msi"},
      {L"@error_check_version", L"check"},
      {L"@error_unsupported_version", L"unsupported"},
      {L"@error_themp", L"temp"},
      {L"@error_file", L"file"},
      {L"@error_version_same", L"same"},
  };
  // A null id must be swapped out first, since a std::wstring can't be built from a null pointer.
  auto it = texts.find(id ? id : L"");
  return it == texts.end() ? std::wstring(L"?") : it->second;
}

// Error-code texts are filled twice: 2 turns "[code %d]" into "[code 2]", which then fills
// "[E:%s]". The plain 99 also ends as an error code showing its own number.
TEST(ResultTable, EachResultHasItsActionAndText) {
  struct Row {
    int32_t result;
    ResultAction action;
    std::wstring text;  // with no installer error text
  } rows[] = {
      {INST_E_NO_HANDLER, ResultAction::kErrorCode, L"[E:[code 2]]"},
      {INST_E_VERSION_REQUEST, ResultAction::kVersionRequest, L"check"},
      {INST_E_NEWER_INSTALLED, ResultAction::kAlert, L"unsupported"},
      {INST_E_CANCELLED, ResultAction::kCancelled, L""},
      {INST_E_TEMP_FOLDER, ResultAction::kAlert, L"temp"},
      {INST_E_PACKAGE, ResultAction::kAlert, L"file"},
      {INST_E_LINK, ResultAction::kErrorCode, L"[E:[code 8]]"},
      {INST_E_DOWNLOAD, ResultAction::kAlert, L"check"},
      {INST_E_INSTALL, ResultAction::kInstallerError, L"msi"},
      {INST_E_LICENCE_DECLINED, ResultAction::kFailedPage, L""},
      {INST_E_NOT_NOW, ResultAction::kErrorCode, L"[E:[code 12]]"},
      {INST_E_NO_PROGRAM_FILES, ResultAction::kErrorCode, L"[E:[code 13]]"},
      {INST_E_UNSUPPORTED_INSTALLED, ResultAction::kAlert, L"unsupported"},
      {INST_E_SAME_VERSION, ResultAction::kAlert, L"same"},
      {99, ResultAction::kErrorCode, L"[E:[code 99]]"},
  };
  for (const Row& row : rows) {
    const SResultRule& rule = FindResultRule(row.result);
    EXPECT_EQ(rule.action, row.action) << row.result;
    EXPECT_EQ(ResultAlertText(rule, row.result, L"", &Lookup), row.text) << row.result;
  }
}

// The same result with an empty installer text gives the bare "msi" message, without the frame.
TEST(ResultTable, InstallerErrorTextGoesInsideTheErrorFrame) {
  const SResultRule& rule = FindResultRule(INST_E_INSTALL);
  EXPECT_EQ(ResultAlertText(rule, INST_E_INSTALL, L"Disk full", &Lookup), L"[E:Disk full]");
}

}  // namespace
