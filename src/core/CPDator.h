#pragma once

#include "core/CPManagedObject.h"

#include <cstdint>
#include <string>

// A typed reference to one engine variable, so settings can be read and
// written as text by name. The dator does not own the variable.
class CPDator : public CPManagedObject {
public:
  std::string GetTypeName() const override { return "CPDator"; }

  // Each returns false and leaves the variable unchanged when the text does
  // not parse as the variable's type.
  virtual bool Assign(const std::string &text) = 0;
  virtual bool Add(const std::string &text) = 0;
  virtual bool Subtract(const std::string &text) = 0;
  virtual bool Equals(const std::string &text) const { return ToString() == text; }
  virtual bool NotEquals(const std::string &text) const { return !Equals(text); }
  virtual bool HasMultipleValues() const { return false; }
  virtual std::string ToString() const = 0;
};

class CPIntDator : public CPDator {
public:
  explicit CPIntDator(std::int32_t *variable) : variable_(variable) {}
  std::uint32_t GetMemorySize() const override { return sizeof(CPIntDator); }
  bool Assign(const std::string &text) override;
  bool Add(const std::string &text) override;
  bool Subtract(const std::string &text) override;
  std::string ToString() const override;

private:
  std::int32_t *variable_;
};

class CPFloatDator : public CPDator {
public:
  explicit CPFloatDator(float *variable) : variable_(variable) {}
  std::uint32_t GetMemorySize() const override { return sizeof(CPFloatDator); }
  bool Assign(const std::string &text) override;
  bool Add(const std::string &text) override;
  bool Subtract(const std::string &text) override;
  std::string ToString() const override;

private:
  float *variable_;
};
