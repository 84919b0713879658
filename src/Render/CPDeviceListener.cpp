/*
 * Keeps a global list of live listeners and calls one handler on each of them in registration
 * order.
 */
#include "Render/CPDeviceListener.h"

#include <algorithm>

namespace {

std::vector<CPDeviceListener *> &List() {
  static std::vector<CPDeviceListener *> list;
  return list;
}

void Notify(void (CPDeviceListener::*handler)()) {
  // Walks a copy, so handlers may add or remove listeners. Each entry is checked against the live
  // list, so one removed in the meantime is not called, and ones added during the walk are not
  // called either.
  const std::vector<CPDeviceListener *> listeners = List();
  for (CPDeviceListener *l : listeners)
    if (std::find(List().begin(), List().end(), l) != List().end())
      (l->*handler)();
}

} // namespace

CPDeviceListener::CPDeviceListener() { List().push_back(this); }

// A copy registers itself like any new listener, while assignment leaves registration unchanged.
CPDeviceListener::CPDeviceListener(const CPDeviceListener &) { List().push_back(this); }

CPDeviceListener::~CPDeviceListener() {
  auto &list = List();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<CPDeviceListener *> &CPDeviceListener::Listeners() { return List(); }

void CPDeviceListener::NotifyLostDevice() { Notify(&CPDeviceListener::OnLostDevice); }

void CPDeviceListener::NotifyResetDevice() { Notify(&CPDeviceListener::OnResetDevice); }
