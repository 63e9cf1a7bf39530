// The package signature check is not built yet. Until it is, every package
// is refused (the run ends with INST_E_PACKAGE), never waved through.
#include "engine/package_signature.h"

namespace engine {

const wchar_t* SignatureCauseName(SignatureCause) { return L"signature check not built"; }

bool VerifyPackageSignature(const wchar_t*, const wchar_t*, SignatureCheck* outcome,
                            SignatureDetails*) {
  if (outcome) *outcome = SignatureCheck{SignatureCause::SystemRejected, ERROR_CALL_NOT_IMPLEMENTED};
  return false;
}

sys::FileHandle LockPackage(const wchar_t*, DWORD* error) {
  if (error) *error = ERROR_CALL_NOT_IMPLEMENTED;
  return sys::FileHandle();
}

}  // namespace engine
