// Command processor: the user interface's only way to open a web page or to
// tell other components which language is current. Callers send a command
// name and one text argument to the process-wide processor.
#pragma once

#include <string>

class CCommandProcessor {
 public:
  virtual ~CCommandProcessor() = default;

  // Runs a command; true when the command is known. The base knows none.
  virtual bool Execute(const wchar_t* command, const wchar_t* argument);

  // The remaining queries and operations keep their defaults; the installer
  // uses only Execute.
  virtual bool IsEnabled(const wchar_t* command);
  virtual bool IsChecked(const wchar_t* command);
  virtual bool IsVisible(const wchar_t* command);
  virtual const std::wstring& GetCaption(const wchar_t* command);
  virtual const std::wstring& GetDescription(const wchar_t* command);
  virtual bool IsBusy();
  virtual bool IsModified();
  virtual void BeginUpdate();
  virtual void EndUpdate();
  virtual void SetValue(const wchar_t* name, const wchar_t* value);
};

// "gui.webpage.show" (argument: an address; every "%LANG%" is replaced by the
// current LCID text before it is opened) and "gui.changelcid" (argument: the
// LCID in decimal, stored as the current LCID text).
class CSimpleCommandProcessoer : public CCommandProcessor {
 public:
  CSimpleCommandProcessoer() = default;

  bool Execute(const wchar_t* command, const wchar_t* argument) override;

  const std::wstring& CurrentLcid() const { return m_strLcid; }

  // The address "gui.webpage.show" would open for this argument: "%LANG%"
  // replaced; empty when the result is not an http or https address.
  std::wstring ComposeAddress(const wchar_t* address) const;

 protected:
  // Hands the address to the shell's "open" verb: in this process, or when
  // the process runs elevated, through the user's own shell only. Virtual
  // so that a test can see the address without a browser being started.
  virtual void OpenAddress(const std::wstring& address);
  // The three steps OpenAddress takes (shell_open.h), apart for tests.
  virtual bool IsElevated() const;
  virtual void OpenThroughUserShell(const std::wstring& address);
  virtual void OpenInThisProcess(const std::wstring& address);

 private:
  std::wstring m_strLcid;  // current LCID as decimal text, empty at first
};

// The process-wide processor; start-up installs it before the window exists.
CCommandProcessor* GetCommandProcessor();
void SetCommandProcessor(CCommandProcessor* processor);

// Sends a command to the process-wide processor; false (and nothing happens)
// when none is installed or the command is unknown.
bool RunCommand(const wchar_t* command, const wchar_t* argument);
