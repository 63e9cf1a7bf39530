/*
 * Generates the instance pointer, lazy creation and deletion for each state class. No lock guards
 * the pointers, so calls must not overlap between threads.
 */
#include "engine/states.h"

#include <new>

// Resetting the pointer makes a second delete harmless and lets the next Instance() build a fresh
// object.
#define NI_STATE_SINGLETON_IMPL(Class)                        \
  Class* Class::s_instance = nullptr;                         \
  Class* Class::Instance() {                                  \
    if (!s_instance) s_instance = new (std::nothrow) Class(); \
    return s_instance;                                        \
  }                                                           \
  void Class::DeleteInstance() {                              \
    delete s_instance;                                        \
    s_instance = nullptr;                                     \
  }

NI_STATE_SINGLETON_IMPL(CStatePrepare)
NI_STATE_SINGLETON_IMPL(CStateDownload)
NI_STATE_SINGLETON_IMPL(CStateUI)
NI_STATE_SINGLETON_IMPL(CStateInstall)
NI_STATE_SINGLETON_IMPL(CStateFinish)
NI_STATE_SINGLETON_IMPL(CStateRestart)

void DeleteAllStates() {
  // Unlike a restart, this also deletes CStateRestart, so no state may be executing.
  CStatePrepare::DeleteInstance();
  CStateDownload::DeleteInstance();
  CStateUI::DeleteInstance();
  CStateInstall::DeleteInstance();
  CStateFinish::DeleteInstance();
  CStateRestart::DeleteInstance();
}
