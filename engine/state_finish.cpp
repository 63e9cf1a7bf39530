// CStateFinish ends a complete run; CStateRestart throws away what a run
// learned and leads back to the preparation.
#include "engine/net_installer.h"
#include "engine/states.h"

bool CStateFinish::Execute(CNetInstaller* engine) {
  if (engine->Handler()->ShowFinish()) engine->SetResult(INST_OK);
  return false;
}

bool CStateRestart::Execute(CNetInstaller* engine) {
  engine->Handler()->OnRestart();
  // The folder path stays: the preparation creates the folder again.
  if (engine->TempFolder()[0]) engine->RemoveTempFiles();
  // The next run starts from fresh state objects; this one stays until the
  // engine goes.
  CStatePrepare::DeleteInstance();
  CStateDownload::DeleteInstance();
  CStateUI::DeleteInstance();
  CStateInstall::DeleteInstance();
  CStateFinish::DeleteInstance();
  // Read anew by the preparation; the bridge may then hand back what the
  // user entered.
  engine->ClearProxy();
  engine->ClearAbort();
  engine->SetState(CStatePrepare::Instance());
  return true;
}
