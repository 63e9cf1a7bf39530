// Fuzzes the reader with arbitrary bytes (as a hostile version reply would
// be), then reads every value, runs queries, and checks that the writer's
// output reads back and writes out identically.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "xml/xml.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string Write(CXmlDocument* doc, int* rc) {
  size_t size = 0;
  *rc = XmlWriteToBuffer(doc, nullptr, nullptr, &size);
  if (*rc != 2) return std::string();
  std::string out(size, '\0');
  size_t cap = size;
  *rc = XmlWriteToBuffer(doc, &out[0], nullptr, &cap);
  Check(*rc == 0 && cap == size && out[size - 1] == '\0');
  out.pop_back();
  return out;
}

void Visit(const _XML_NODE* el) {
  // Depth is bounded by the reader, so recursion is fine here.
  for (const _XML_NODE* n = el->pFirstChild; n; n = n->pNextSibling) {
    Check(n->pParent == el);
    if (n->nType == XML_NODE_ATTRIBUTE) {
      Check(n->pFirstChild == nullptr);
      size_t size = 0;
      if (XmlReadNodeValue(n, nullptr, &size) == 0) {
        std::vector<wchar_t> buf(size);
        size_t cap = size;
        Check(XmlReadNodeValue(n, buf.data(), &cap) == 0 && cap == size && buf[size - 1] == 0);
        if (size > 1) {
          cap = size - 1;
          Check(XmlReadNodeValue(n, buf.data(), &cap) == 1);
        }
      }
    } else {
      Check(n->nType == XML_NODE_ELEMENT);
      wchar_t text[64];
      size_t size = 64;
      uint32_t dw;
      unsigned char bin[64];
      XmlReadValue(n, n->szName, XML_VALUE_STRING, text, &size);
      size = 4;
      XmlReadValue(n, n->szName, XML_VALUE_DWORD, &dw, &size);
      size = sizeof bin;
      XmlReadValue(n, L"Size", XML_VALUE_BINARY, bin, &size);
      XmlGetValueType(n);
      Visit(n);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  XmlDocumentPtr doc(XmlCreateDocument());
  Check(doc != nullptr);
  const char* text = reinterpret_cast<const char*>(data);
  if (XmlParse(doc.get(), text, static_cast<ptrdiff_t>(size)) != 0) {
    SXmlDocumentStats st{};
    XmlGetStats(doc.get(), &st);
    Check(XmlGetRoot(doc.get()) == nullptr && st.nodesInUse == 0);
    return 0;
  }
  _XML_NODE* root = XmlGetRoot(doc.get());
  Check(root != nullptr);
  Visit(root);
  XmlQuery(doc.get(), nullptr, L"SECTION;ID=#01000103\\VERSIONREPLY", XML_PATH_FIND);
  XmlQuery(doc.get(), nullptr, L"A;B=\"x;y\\z\";C=#0\\D", XML_PATH_FIND);
  if (_XML_NODE* first = root->pFirstChild) {
    if (first->nType == XML_NODE_ELEMENT) {
      std::wstring path = std::wstring(first->szName) + L";ID=#1";
      XmlQuery(doc.get(), nullptr, first->szName, XML_PATH_FIND);
      XmlQuery(doc.get(), nullptr, path.c_str(), XML_PATH_FIND);
    }
  }

  int rc;
  std::string w1 = Write(doc.get(), &rc);
  if (rc == 1) return 0;  // a value that does not decode cannot be copied out
  Check(rc == 0);

  // What the writer produced reads back and is written out the same.
  XmlDocumentPtr again(XmlCreateDocument());
  Check(XmlParse(again.get(), w1.c_str(), -1) == 0);
  std::string w2 = Write(again.get(), &rc);
  Check(rc == 0 && w2 == w1);

  // Editing the copy keeps it writable.
  XmlQuery(again.get(), nullptr, L"SECTION;ID=#01000103\\VERSIONREQUEST", XML_PATH_FIND_OR_CREATE);
  XmlSetAttribute(XmlGetRoot(again.get()), L"X", L"\t<\xD83D\xDE00>");
  Write(again.get(), &rc);
  Check(rc == 0);
  return 0;
}
