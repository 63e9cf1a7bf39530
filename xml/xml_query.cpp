// Path queries: NAME;KEY=VALUE steps separated by backslashes.
#include "xml/xml_internal.h"

namespace {

using namespace xmlimpl;

const size_t kStepMax = 511;  // a step before a backslash

struct SSpan {
  const wchar_t* p;
  size_t n;
};

struct SCondition {
  SSpan key;
  SSpan value;
  bool numeric;  // "#" value: leading zeros do not count
};

// Splits off the next step. 1: a step; 0: no more; -1: the path is malformed.
int NextStep(const wchar_t** cursor, bool* done, SSpan* step) {
  if (*done) return 0;
  const wchar_t* s = *cursor;
  const wchar_t* c = s;
  bool quoted = false;
  while (*c && !(*c == L'\\' && !quoted)) {
    if (*c == L'"') quoted = !quoted;
    ++c;
  }
  step->p = s;
  step->n = static_cast<size_t>(c - s);
  if (*c == L'\\') {
    if (step->n == 0 || step->n > kStepMax) return -1;
    *cursor = c + 1;
  } else {
    if (step->n == 0) return -1;
    *done = true;
    *cursor = c;
  }
  return 1;
}

SSpan StripZeros(SSpan v) {
  while (v.n > 1 && v.p[0] == L'0') ++v.p, --v.n;
  return v;
}

const wchar_t* Find(const wchar_t* p, const wchar_t* end, wchar_t c) {
  while (p < end && *p != c) ++p;
  return p;
}

// Reads the conditions of one step in turn.
class CConditions {
 public:
  CConditions(const wchar_t* p, const wchar_t* end) : p_(p), end_(end) {}
  // 1: *out set; 0: no more; -1: malformed.
  int Next(SCondition* out) {
    if (p_ >= end_) return 0;
    const wchar_t* eq = p_;
    while (eq < end_ && *eq != L'=' && *eq != L';') ++eq;
    if (eq >= end_ || *eq != L'=') return -1;
    out->key = {p_, static_cast<size_t>(eq - p_)};
    if (!IsValidName(out->key.p, out->key.n)) return -1;
    const wchar_t* v = eq + 1;
    const wchar_t* next;
    out->numeric = false;
    if (v < end_ && *v == L'#') {
      next = Find(v + 1, end_, L';');
      out->numeric = true;
      out->value = StripZeros({v + 1, static_cast<size_t>(next - v - 1)});
    } else if (v < end_ && *v == L'"') {
      const wchar_t* q = Find(v + 1, end_, L'"');
      if (q < end_ && (q + 1 == end_ || q[1] == L';')) {
        out->value = {v + 1, static_cast<size_t>(q - v - 1)};
        next = q + 1;
      } else {
        // No proper closing quote: the text is literal, quote included.
        next = Find(v + 1, end_, L';');
        out->value = {v, static_cast<size_t>(next - v)};
      }
    } else {
      next = Find(v, end_, L';');
      out->value = {v, static_cast<size_t>(next - v)};
    }
    p_ = next < end_ ? next + 1 : end_;
    return 1;
  }

 private:
  const wchar_t* p_;
  const wchar_t* end_;
};

// Name and the start of the conditions; false when the name is not valid.
bool SplitStep(SSpan step, SSpan* name, const wchar_t** conds) {
  const wchar_t* end = step.p + step.n;
  const wchar_t* semi = Find(step.p, end, L';');
  *name = {step.p, static_cast<size_t>(semi - step.p)};
  *conds = semi < end ? semi + 1 : end;
  return IsValidName(name->p, name->n);
}

bool StepValid(SSpan step, size_t* conditions) {
  SSpan name;
  const wchar_t* c;
  if (!SplitStep(step, &name, &c)) return false;
  CConditions cs(c, step.p + step.n);
  SCondition cond;
  int r;
  size_t n = 0;
  while ((r = cs.Next(&cond)) > 0) ++n;
  *conditions = n;
  return r == 0;
}

_XML_NODE* FindAttributeN(const _XML_NODE* el, SSpan key) {
  for (_XML_NODE* n = el->pFirstChild; n; n = n->pNextSibling)
    if (n->nType == XML_NODE_ATTRIBUTE && NamesEqual(n->szName, key.p, key.n)) return n;
  return nullptr;
}

// Compares an attribute's decoded value with a condition, ASCII case ignored.
bool ValueMatches(const CXmlDocument* doc, const _XML_NODE* attr, const SCondition& cond) {
  const unsigned char *b, *e;
  ValueBytes(doc, attr, &b, &e);
  CValueDecoder d(b, e);
  uint16_t u = 0;
  int r = d.Next(&u);
  if (cond.numeric) {
    bool zero = false;
    while (r > 0 && u == L'0') {
      zero = true;
      r = d.Next(&u);
    }
    if (r == 0 && zero)  // only zeros: one is kept
      return cond.value.n == 1 && cond.value.p[0] == L'0';
  }
  size_t i = 0;
  for (; r > 0; r = d.Next(&u), ++i) {
    if (i >= cond.value.n) return false;
    if (AsciiLower(static_cast<wchar_t>(u)) != AsciiLower(cond.value.p[i])) return false;
  }
  return r == 0 && i == cond.value.n;
}

bool Matches(const CXmlDocument* doc, const _XML_NODE* el, const wchar_t* conds,
             const wchar_t* end) {
  CConditions cs(conds, end);
  SCondition c;
  while (cs.Next(&c) > 0) {
    const _XML_NODE* a = FindAttributeN(el, c.key);
    if (!a || !ValueMatches(doc, a, c)) return false;
  }
  return true;
}

// A new element for the step, its conditions stored as attributes. *out is
// set as soon as the element is linked, so a failure can be rolled back.
bool CreateStep(CXmlDocument* doc, _XML_NODE* parent, SSpan name, const wchar_t* conds,
                const wchar_t* end, _XML_NODE** out) {
  _XML_NODE* el = NewNode(doc, XML_NODE_ELEMENT, name.p, name.n);
  if (!el) return false;
  AppendChild(parent, el);
  *out = el;
  CConditions cs(conds, end);
  SCondition c;
  while (cs.Next(&c) > 0) {
    _XML_NODE* a = FindAttributeN(el, c.key);
    if (!a) {
      a = NewNode(doc, XML_NODE_ATTRIBUTE, c.key.p, c.key.n);
      if (!a) return false;
      AppendChild(el, a);
    }
    uint32_t s, e;
    if (!StoreEncoded(doc, c.value.p, c.value.n, &s, &e)) return false;
    a->nLocation = XML_VALUE_IN_STORAGE;
    a->nValueStart = s;
    a->nValueEnd = e;
  }
  return true;
}

}  // namespace

_XML_NODE* XmlQuery(CXmlDocument* doc, _XML_NODE* start, const wchar_t* path, int mode) {
  if (!doc || !path) return nullptr;
  if (mode < XML_PATH_CREATE || mode > XML_PATH_FIND_OR_CREATE) return nullptr;
  if (!start) start = doc->pseudo.pFirstChild;
  if (!start || start->nType != XML_NODE_ELEMENT || DocumentOf(start) != doc) return nullptr;

  // Check the whole path first, so a creating query never stops half way on
  // a malformed step.
  {
    const wchar_t* cur = path;
    bool done = false;
    SSpan step;
    int r;
    size_t conds;
    while ((r = NextStep(&cur, &done, &step)) > 0)
      if (!StepValid(step, &conds)) return nullptr;
    if (r < 0) return nullptr;
  }

  _XML_NODE* node = start;
  _XML_NODE* created = nullptr;  // first new element; everything new lies below it
  const wchar_t* cur = path;
  bool done = false;
  SSpan step;
  while (NextStep(&cur, &done, &step) > 0) {
    SSpan name;
    const wchar_t* conds;
    SplitStep(step, &name, &conds);
    const wchar_t* end = step.p + step.n;
    _XML_NODE* next = nullptr;
    if (mode == XML_PATH_FIND || mode == XML_PATH_FIND_OR_CREATE) {
      for (_XML_NODE* c = node->pFirstChild; c; c = c->pNextSibling) {
        if (c->nType == XML_NODE_ELEMENT && NamesEqual(c->szName, name.p, name.n) &&
            Matches(doc, c, conds, end)) {
          next = c;
          break;
        }
      }
    }
    if (!next && mode != XML_PATH_FIND) {
      _XML_NODE* made = nullptr;
      bool ok = CreateStep(doc, node, name, conds, end, &made);
      if (made && !created) created = made;
      if (!ok) {
        // Leave the document as it was: all that was added lies below the
        // first new element.
        if (created) ReleaseSubtree(doc, created);
        return nullptr;
      }
      next = made;
    }
    if (!next) return nullptr;
    node = next;
  }
  return node;
}
