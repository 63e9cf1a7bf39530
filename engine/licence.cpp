/*
 * Copies the "lang.cab" stream out of an installer package into a folder, expands it there and
 * returns the path of the licence text. The steps run strictly in order, and the first failure
 * ends the run through Fail, which records the step and its code in the outcome.
 * CNetInstaller::ExtractLicence supplies the package and temporary folder and keeps that step and
 * code in the engine.
 */
#include "engine/licence.h"

#include <algorithm>
#include <string>

#include "engine/net_installer.h"
#include "sys/handle.h"
#include "sys/latebind.h"
#include "sys/msi_handle.h"
#include "sys/text.h"

namespace engine {

namespace {

const wchar_t kCabinetName[] = L"lang.cab";
const wchar_t kLicenceName[] = L"eula.rtf";
const DWORD kPiece = 4096;

bool Fail(LicenceOutcome* out, LicenceStep step, uint32_t error) {
  out->step = step;
  out->error = error;
  return false;
}

uint32_t LastErrorOr(uint32_t fallback) {
  DWORD e = ::GetLastError();
  return e ? e : fallback;
}

}  // namespace

bool ExtractLicenceFiles(const wchar_t* package, const wchar_t* folder, wchar_t* licence,
                         size_t capacity, LicenceOutcome* out) {
  // Emptied before any check, so a failing call leaves the caller with an empty path instead of
  // stale text.
  if (licence && capacity) licence[0] = 0;
  out->step = LicenceStep::Done;
  out->error = 0;
  if (!package || !*package || !folder || !*folder)
    return Fail(out, LicenceStep::OpenDatabase, ERROR_INVALID_PARAMETER);

  sys::MsiHandle database;
  UINT rc = sys::late::MsiOpenDatabaseW(package, MSIDBOPEN_READONLY, database.Receive());
  if (rc != ERROR_SUCCESS) return Fail(out, LicenceStep::OpenDatabase, rc);

  sys::MsiHandle view;
  rc = sys::late::MsiDatabaseOpenViewW(
      database.Get(), L"SELECT `Name`, `Data` FROM `_Streams` WHERE `Name` = 'lang.cab'",
      view.Receive());
  // Each call runs only if the one before succeeded, so rc holds the first failure; a fetch that
  // finds no row ends here too.
  if (rc == ERROR_SUCCESS) rc = sys::late::MsiViewExecute(view.Get(), 0);
  sys::MsiHandle record;
  if (rc == ERROR_SUCCESS) rc = sys::late::MsiViewFetch(view.Get(), record.Receive());
  if (rc != ERROR_SUCCESS) return Fail(out, LicenceStep::Query, rc);

  std::wstring dir = folder;
  if (dir.back() != L'\\') dir += L'\\';
  const std::wstring cabinet = dir + kCabinetName;
  {
    // The enclosing block closes this write handle before ExpandCabinet opens the same file by
    // name.
    sys::FileHandle file(::CreateFileW(cabinet.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return Fail(out, LicenceStep::CreateCabinet, LastErrorOr(ERROR_WRITE_FAULT));
    char piece[kPiece];
    for (;;) {
      // In and out: the buffer's size going in, the bytes read coming back, so it must be reset on
      // each pass. Zero bytes with success marks the end of the stream.
      DWORD got = kPiece;
      rc = sys::late::MsiRecordReadStream(record.Get(), 2, piece, &got);
      if (rc != ERROR_SUCCESS) return Fail(out, LicenceStep::CopyStream, rc);
      if (got == 0) break;
      DWORD written = 0;
      ::SetLastError(0);
      // A short write can succeed without setting an error; with the last error cleared
      // beforehand, that case reports ERROR_WRITE_FAULT instead of a leftover code.
      if (!::WriteFile(file.Get(), piece, got, &written, nullptr) || written != got)
        return Fail(out, LicenceStep::CopyStream, LastErrorOr(ERROR_WRITE_FAULT));
    }
  }
  if (!ExpandCabinet(cabinet.c_str(), dir.c_str(), &out->files))
    return Fail(out, LicenceStep::Expand, ERROR_FUNCTION_FAILED);
  sys::late::MsiViewClose(view.Get());

  // The licence page shows "eula.rtf"; a cabinet without it has no licence
  // to show, rather than an empty page.
  std::vector<std::wstring> names = NameList(out->files.written);
  bool found = std::any_of(names.begin(), names.end(), [](const std::wstring& n) {
    return _wcsicmp(n.c_str(), kLicenceName) == 0;
  });
  if (!found) return Fail(out, LicenceStep::NoLicenceFile, ERROR_FILE_NOT_FOUND);
  const std::wstring path = dir + kLicenceName;
  // Equality fails as well, because the terminator needs a place: a path of 260 characters does
  // not fit a capacity of 260.
  if (!licence || path.size() >= capacity)
    return Fail(out, LicenceStep::PathTooLong, ERROR_INSUFFICIENT_BUFFER);
  sys::CopyText(licence, capacity, path.c_str());
  return true;
}

}  // namespace engine

bool CNetInstaller::ExtractLicence(wchar_t* path, size_t capacity) {
  engine::LicenceOutcome outcome;
  bool ok = engine::ExtractLicenceFiles(m_packagePath, m_tempFolder, path, capacity, &outcome);
  // Stored on success too, which resets what an earlier failed attempt left behind.
  m_licenceStep = static_cast<uint32_t>(outcome.step);
  m_licenceError = outcome.error;
  return ok;
}
