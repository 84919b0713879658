/*
 * Embeds a web view in a launcher dialog's control, points it at the portal page and gives it a
 * page to show when the portal cannot be reached. Create builds the host, whose constructor
 * records it as the process-wide instance, and then makes the browser. The host starts with one
 * reference and deletes itself when Release brings the count to zero. Its destructor closes the
 * browser and clears the instance only while that still points at this host, so a newer host stays
 * recorded.
 */
#include "launcher/CPWebHost.h"

#include "launcher/CPDialogs.h"
#include "launcher/CPPortal.h"

#include "core/CPFileReader.h"
#include "core/CPPath.h"

#include "platform/PUI.h"
#include "platform/PWebView.h"

#include <climits>
#include <cstdlib>

namespace {

// Shown when the portal cannot be reached: the game folder's own page, so a
// game can word and style it, else a plain one of ours.
std::string OfflinePage(std::string &baseFolder) {
  CPFileReader file(kOfflinePageFile, false);
  if (SUCCEEDED(file.Load()) && file.Size() > 0) {
    std::string path = ResolvePath(kOfflinePageFile);
    // Keeps the folder part of the resolved path, up to but not including the last slash; a path
    // with no slash gives an empty string, which becomes "." below.
    path = path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
    char real[PATH_MAX];
    // The web view gets the folder as an absolute path, so the page's relative links resolve
    // against it; when realpath fails the base is empty.
    baseFolder = ::realpath(path.empty() ? "." : path.c_str(), real) ? real : "";
    return std::string(reinterpret_cast<const char *>(file.Data()), file.Size());
  }
  // The built-in page refers to no other files, so it gets no base folder.
  baseFolder.clear();
  return std::string("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
                     "html,body{margin:0;height:100%;background:#14181f;color:#e6e6e6;font-family:sans-serif}"
                     "main{height:100%;display:flex;flex-direction:column;align-items:center;justify-content:center}"
                     "h1{margin:0 0 10px;font-size:30px}p{margin:0;font-size:15px;color:#b8b8b8}"
                     "</style></head><body><main><h1>") +
         kGameTitle + "</h1><p>The game portal could not be reached.</p></main></body></html>";
}

} // namespace

CPWebHost *CPWebHost::instance_ = nullptr;

CPWebHost::CPWebHost(PDialog &dialog, int controlId) : window_(&dialog), controlId_(controlId) {
  instance_ = this;
}

CPWebHost::~CPWebHost() {
  CloseBrowser();
  if (instance_ == this)
    instance_ = nullptr;
}

CPWebHost *CPWebHost::Create(PDialog &dialog, int controlId) {
  auto *host = new CPWebHost(dialog, controlId);
  host->CreateBrowser();
  return host;
}

void CPWebHost::Release() {
  if (--refs_ == 0)
    delete this;
}

void CPWebHost::CreateBrowser() {
  browser_ = window_->CreateWebView(controlId_);
  // Without a browser the black area stays empty and the window works as before.
  if (!browser_)
    return;
  PRect client = window_->ControlRect(controlId_);
  // The browser's bounds start at 0,0 and take only the control's width and height from its
  // rectangle.
  browser_->SetBounds({0, 0, client.Width(), client.Height()});
  std::string baseFolder;
  std::string offline = OfflinePage(baseFolder);
  browser_->SetOfflinePage(offline, baseFolder);
  browser_->Navigate(PortalPageAddress());
}

void CPWebHost::CloseBrowser() {
  if (!browser_)
    return;
  browser_->Close();
  browser_.reset();
}
