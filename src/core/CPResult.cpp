/*
 * Maps result codes to printable names and descriptions by a linear search of one fixed table.
 * Codes not in the table fall back to hexadecimal for the name and to "n/a" for the description.
 */
#include "core/CPResult.h"

#include <cstdio>

namespace {

struct ResultText {
  HRESULT code;
  const char *name;
  const char *description;
};

// Find returns the first entry whose code matches. DSERR_INVALIDPARAM has no entry of its own but
// shares its value with E_INVALIDARG, so it is reported under the E_INVALIDARG name.
constexpr ResultText kResults[] = {
    {S_OK, "S_OK", "The function completed successfully"},
    {S_FALSE, "S_FALSE", "Call successful, but returned FALSE"},
    {E_FAIL, "E_FAIL", "An undetermined error occurred"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY", "Ran out of memory"},
    {E_INVALIDARG, "E_INVALIDARG", "An invalid parameter was passed to the returning function"},
    {E_NOTIMPL, "E_NOTIMPL", "The function called is not supported at this time"},
    {E_ABORT, "E_ABORT", "Operation aborted"},
    {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL", "Invalid call"},
    {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE", "Requested item was not available"},
    {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY", "Out of video memory"},
    {D3DERR_DEVICELOST, "D3DERR_DEVICELOST", "Device lost"},
    {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET", "Device not reset"},
    {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA", "Invalid data"},
    {DSERR_BUFFERLOST, "DSERR_BUFFERLOST", "The buffer memory has been lost, and must be restored"},
};

const ResultText *Find(HRESULT hr) {
  for (const auto &r : kResults)
    if (r.code == hr)
      return &r;
  return nullptr;
}

std::string Hex(HRESULT hr) {
  char buf[16];
  // The cast to unsigned prints negative codes as eight hex digits: E_FAIL gives "0x80004005",
  // which fits the 16-byte buffer with its NUL.
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
  return buf;
}

} // namespace

std::string ResultName(HRESULT hr) {
  const ResultText *r = Find(hr);
  return r ? r->name : Hex(hr);
}

std::string ResultDescription(HRESULT hr) {
  const ResultText *r = Find(hr);
  return r ? r->description : "n/a";
}
