// Conflict detection: the embedded list (resource "XML" 101) of security
// products, each with the registry keys that betray it.
#include <windows.h>

#include "engine/net_installer.h"
#include "engine/xml_resource.h"
#include "sys/regkey.h"
#include "xml/xml.h"

namespace {
const int kConflictListId = 101;
}

int32_t CNetInstaller::DetectConflicts() {
  // A missing or unreadable list reports nothing.
  XmlDocumentPtr doc(XmlCreateDocument());
  if (!doc || !engine::LoadXmlResource(kConflictListId, doc.get())) return 0;
  _XML_NODE* list =
      XmlQuery(doc.get(), nullptr, L"SECTION;ID=#01000103\\SETUP\\CONFLICTS", XML_PATH_FIND);
  if (!list) return 0;
  _XML_NODE* product = nullptr;
  while (_XML_NODE* conflict = XmlNextChildElement(&product, list, L"CONFLICT")) {
    _XML_NODE* reg = nullptr;
    // Every key is tried: a product is reported once for each key found.
    while (_XML_NODE* entry = XmlNextChildElement(&reg, conflict, L"REG")) {
      wchar_t key[1024];
      size_t keyChars = 1024;
      if (XmlReadAttribute(entry, L"KEY", key, &keyChars) != 0) continue;
      if (!sys::OpenRegKey(HKEY_LOCAL_MACHINE, key, KEY_READ)) continue;
      wchar_t name[512];
      size_t nameChars = 512;
      if (XmlReadAttribute(conflict, L"APP_NAME", name, &nameChars) != 0) continue;
      if (m_handler) m_handler->AddConflict(name);
    }
  }
  return 0;
}
