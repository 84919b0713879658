#include "launcher/CPWebHost.h"

#include "launcher/CPPortal.h"

#include "platform/PUI.h"
#include "platform/PWebView.h"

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
  browser_->SetBounds({0, 0, client.Width(), client.Height()});
  browser_->Navigate(PortalPageAddress());
}

void CPWebHost::CloseBrowser() {
  if (!browser_)
    return;
  browser_->Close();
  browser_.reset();
}
