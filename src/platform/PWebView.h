#pragma once

#include "platform/PUI.h"

#include <string>

// A web view over a dialog control. The base records what it was asked to
// show, which is all the headless backends do; the window backend draws it.
class PWebView {
public:
  explicit PWebView(int controlId) : controlId_(controlId) {}
  virtual ~PWebView();

  void SetBounds(const PRect &bounds);
  void Navigate(const std::string &address);
  // The page shown in place of one that cannot be loaded (the browser's own
  // error text otherwise); relative addresses in it are taken from the folder
  // `baseFolder` of the file system.
  void SetOfflinePage(const std::string &html, const std::string &baseFolder);
  // Closes the page without saving anything; later calls do nothing.
  void Close();

  const PRect &Bounds() const { return bounds_; }
  const std::string &Address() const { return address_; }
  bool Closed() const { return closed_; }
  const std::string &OfflineHtml() const { return offlineHtml_; }
  const std::string &OfflineBase() const { return offlineBase_; }
  int ControlId() const { return controlId_; }

protected:
  virtual void DoSetBounds(const PRect &) {}
  virtual void DoNavigate(const std::string &) {}
  virtual void DoClose() {}

private:
  int controlId_;
  PRect bounds_;
  std::string address_;
  std::string offlineHtml_;
  std::string offlineBase_;
  bool closed_ = false;
};
