/*
 * Turns the user's two answers into a configuration file by loading an embedded XML template,
 * overwriting two switches in memory and saving the result under a fresh temporary name. The first
 * failing step ends the work.
 */
#include "engine/admin_config.h"

#include <windows.h>

#include <cwchar>
#include <string>

#include "engine/xml_resource.h"
#include "xml/xml.h"

namespace engine {

namespace {

const wchar_t kProfile[] =
    L"SECTION;ID=#01000103\\SETTINGS\\PLUGINS\\PLUGIN;ID=#1000600\\Profiles\\"
    L"NODE;NAME=@My profile\\";

// A switch the template lacks is skipped silently, so the outcome can still be None.
void SetSwitch(CXmlDocument* doc, const wchar_t* name, uint8_t on) {
  std::wstring path = std::wstring(kProfile) + L"NODE;NAME=" + name;
  _XML_NODE* node = XmlQuery(doc, nullptr, path.c_str(), XML_PATH_FIND);
  if (!node) return;
  XmlSetAttribute(node, L"TYPE", L"DWORD");
  XmlSetAttribute(node, L"VALUE", on ? L"1" : L"0");
}

}  // namespace

AdminConfigOutcome WriteAdminConfig(const InstallSettings& settings, const wchar_t* folder,
                                    wchar_t* path) {
  AdminConfigOutcome out;
  XmlDocumentPtr doc(XmlCreateDocument());
  if (!doc || !LoadXmlResource(kSettingsTemplateId, doc.get())) {
    out.fault = AdminConfigFault::NoTemplate;
    return out;
  }
  SetSwitch(doc.get(), L"CloudEnabled", settings.cloudParticipation);
  SetSwitch(doc.get(), L"ScanUnwantedApp", settings.detectUnwanted);

  wchar_t name[MAX_PATH];
  // Passing 0 makes the system pick an unused name and create the empty file; the local buffer
  // keeps `path` unchanged on failure.
  if (!folder || ::GetTempFileNameW(folder, L"cfg", 0, name) == 0) {
    out.fault = AdminConfigFault::NoFileName;
    out.error = ::GetLastError();
    return out;
  }
  wcscpy(path, name);
  // After WriteFailed, `path` already names the created file.
  if (XmlWriteToFile(doc.get(), nullptr, path) != 0) {
    out.fault = AdminConfigFault::WriteFailed;
    out.error = ::GetLastError();
  }
  return out;
}

}  // namespace engine
