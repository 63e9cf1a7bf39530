// The languages and texts of the embedded localisation document.
//
// Built once at start-up, then only read on the user-interface thread. Texts
// are looked up by language name (not LCID) and text id; both compare by
// exact UTF-16 code units. Ids beginning with "@" are texts (markup, link
// addresses with "%LANG%"), "#banner_speed" is a decimal number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct SAllocator;

class LanguageTable {
 public:
  // Resource type "XML", id 30100 of the executable.
  static const int kResourceId = 30100;

  LanguageTable() = default;
  ~LanguageTable() = default;
  LanguageTable(const LanguageTable&) = delete;
  LanguageTable& operator=(const LanguageTable&) = delete;

  // Rebuilds the table from the embedded document (Windows only). On any
  // failure the table keeps what was built so far; nothing is reported.
  void Load();
  // The same from a document held in memory (`length` bytes; the text need
  // not outlive the call). The parsed document, which lives only inside the
  // call, takes its memory from `documentMemory` (the C heap when null).
  void LoadFromText(const char* text, size_t length, const SAllocator* documentMemory = nullptr);

  // Unknown language: out is left as it is. Otherwise the text of id in that
  // language (possibly empty), or id itself when the language lacks it.
  void GetText(const std::wstring& name, const std::wstring& id, std::wstring& out) const;

  // DEFAULT="AUTO" (any case) or no DEFAULT: the first language, or outputs
  // unchanged when there is none. Otherwise the named language and its LCID
  // (0 when the name is not in the table).
  void GetDefaultLanguage(std::wstring& name, uint32_t& lcid) const;

  // The language at index 0 .. count-1; otherwise (or with an empty stored
  // name) "" and 0.
  void GetLanguageAt(ptrdiff_t index, std::wstring& name, uint32_t& lcid) const;

  uint32_t LanguageCount() const { return m_nCount; }

  // The index of the language to show first: the one whose LCID equals the
  // stored choice of an earlier run, else the one closest to the user's
  // locale (ClosestLanguage), else the default language, else 0. An LCID of
  // 0 means "not known" and matches nothing. -1 when the table is empty.
  ptrdiff_t ChooseLanguage(uint32_t storedLcid, uint32_t localeLcid) const;

  // The language for a locale: its own LCID when the table has it; else the
  // variant its region reads (de-AT -> Deutsch, es-MX -> Espanol
  // latinoamericano, zh-HK -> traditional Chinese); else the first language
  // of the same primary language. -1 when nothing is close.
  ptrdiff_t ClosestLanguage(uint32_t lcid) const;

  // Empties the table.
  void Clear();

 private:
  using TextMap = std::map<std::wstring, std::wstring>;

  void AddText(const std::wstring& name, const std::wstring& id, const std::wstring& value,
               uint32_t lcid);
  ptrdiff_t IndexOfLcid(uint32_t lcid) const;

  uint32_t m_nCount = 0;
  std::wstring m_strDefault;
  std::map<std::wstring, uint32_t> m_lcidByName;
  std::vector<std::wstring> m_nameByIndex;  // index = order of first appearance
  std::map<std::wstring, TextMap> m_textsByName;
};

// The table that start-up published for the user interface, or null. Start-up
// owns it and keeps it alive until the window and the worker are gone.
LanguageTable* GetLanguageTable();
void SetLanguageTable(LanguageTable* table);

// GetText on the published table; with none, out is left as it is.
void GetLanguageText(const std::wstring& name, const std::wstring& id, std::wstring& out);

// Reads LCID digits as the document writes them: 1 to 16 hexadecimal digits
// in either case, low 32 bits kept. 0 for anything else.
uint32_t ParseLcid(const std::wstring& text);

// "#banner_speed" as milliseconds: decimal text, 5000 when it reads as 0.
uint32_t BannerPeriod(const std::wstring& text);
