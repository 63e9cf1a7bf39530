// The engine's states. Each class has one process-wide instance, created on
// first use; a state that succeeds installs its successor through
// CNetInstaller::SetState and returns true, one that fails returns false and
// leaves the reason in the engine's result code.
#pragma once

#include <cstdint>

class CNetInstaller;

class IState {
 public:
  virtual ~IState() = default;
  virtual bool Execute(CNetInstaller* engine) = 0;
  virtual int32_t GetId() const = 0;
};

enum : int32_t {
  STATE_PREPARE = 0,
  STATE_DOWNLOAD = 1,
  STATE_UI = 2,
  STATE_INSTALL = 3,
  STATE_FINISH = 4,
  STATE_RESTART = 5,
};

// Singleton plumbing shared by the six classes: Instance() creates the object
// on first use (null when out of memory), DeleteInstance() frees it.
#define NI_STATE_SINGLETON(Class)      \
 public:                               \
  static Class* Instance();            \
  static void DeleteInstance();        \
                                       \
 private:                              \
  static Class* s_instance;

class CStatePrepare : public IState {
 public:
  bool Execute(CNetInstaller* engine) override;
  int32_t GetId() const override { return STATE_PREPARE; }
  NI_STATE_SINGLETON(CStatePrepare)
};

class CStateDownload : public IState {
 public:
  bool Execute(CNetInstaller* engine) override;
  int32_t GetId() const override { return STATE_DOWNLOAD; }
  NI_STATE_SINGLETON(CStateDownload)
};

class CStateUI : public IState {
 public:
  bool Execute(CNetInstaller* engine) override;
  int32_t GetId() const override { return STATE_UI; }
  NI_STATE_SINGLETON(CStateUI)
};

class CStateInstall : public IState {
 public:
  bool Execute(CNetInstaller* engine) override;
  int32_t GetId() const override { return STATE_INSTALL; }
  NI_STATE_SINGLETON(CStateInstall)
};

class CStateFinish : public IState {
 public:
  bool Execute(CNetInstaller* engine) override;
  int32_t GetId() const override { return STATE_FINISH; }
  NI_STATE_SINGLETON(CStateFinish)
};

class CStateRestart : public IState {
 public:
  bool Execute(CNetInstaller* engine) override;
  int32_t GetId() const override { return STATE_RESTART; }
  NI_STATE_SINGLETON(CStateRestart)
};

#undef NI_STATE_SINGLETON

// Deletes every state singleton that exists.
void DeleteAllStates();
