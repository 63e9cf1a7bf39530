#include "engine/xml_resource.h"

#include <windows.h>

namespace engine {

bool LoadXmlResource(int id, CXmlDocument* doc) {
  if (!doc) return false;
  HMODULE self = ::GetModuleHandleW(nullptr);  // borrowed: the process's own image
  HRSRC found = ::FindResourceW(self, MAKEINTRESOURCEW(id), L"XML");
  if (!found) return false;
  DWORD size = ::SizeofResource(self, found);
  HGLOBAL loaded = ::LoadResource(self, found);  // not freed: part of the image
  const char* text = loaded ? static_cast<const char*>(::LockResource(loaded)) : nullptr;
  if (!text || size == 0) return false;
  return XmlParse(doc, text, static_cast<ptrdiff_t>(size)) == 0;
}

}  // namespace engine
