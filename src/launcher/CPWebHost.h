#pragma once

#include <cstdint>
#include <memory>

class PDialog;

// The page the web view shows when the portal cannot be reached.
constexpr const char *kOfflinePageFile = "Data\\Interface\\offline.html";
class PWebView;

// Hosts the portal page in a dialog control. One exists while the launcher
// window does; it counts its own references and frees itself at zero.
class CPWebHost {
public:
  // Makes the host for the dialog's control, records it as the process-wide
  // host and embeds the browser showing the portal page.
  static CPWebHost *Create(PDialog &dialog, int controlId);
  static CPWebHost *Instance() { return instance_; }

  virtual ~CPWebHost();
  virtual void AddRef() { ++refs_; }
  virtual void Release();

  // Closes the browser without saving and lets it go; the host stays.
  void CloseBrowser();

  std::int32_t RefCount() const { return refs_; }
  PWebView *Browser() const { return browser_.get(); }

private:
  CPWebHost(PDialog &dialog, int controlId);
  void CreateBrowser();

  static CPWebHost *instance_;
  std::int32_t refs_ = 1;
  PDialog *window_;
  int controlId_;
  std::shared_ptr<PWebView> browser_;
};
