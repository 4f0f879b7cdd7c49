#pragma once
// An ordered set of named property values. Members are kept sorted by the
// byte order of their names, so the JSON form always lists them in that order
// whatever the order they were put in.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "telemetry/property_value.h"

namespace kiv_analytics::utils {

class ObjectNode {
 public:
  ObjectNode() = default;
  ObjectNode(const ObjectNode&) = default;
  ObjectNode& operator=(const ObjectNode&) = default;
  virtual ~ObjectNode() = default;

  // Stores a copy of `object`'s members as one nested value.
  virtual void PutObject(const std::string& name, const ObjectNode& object);

  // Every Put replaces a member of the same name. Only PutString checks.
  void PutInt(const std::string& name, int64_t value);
  void PutNumber(const std::string& name, double value);
  void PutBool(const std::string& name, bool value);
  void PutDateTime(const std::string& name, int64_t seconds, int milliseconds);
  void PutTextList(const std::string& name, std::vector<std::string> texts);
  // Stores the text only when it has at most 8192 bytes of acceptable UTF-8;
  // otherwise writes a diagnostic line and returns false.
  bool PutString(const std::string& name, const std::string& text);
  void CopyMembersFrom(const ObjectNode& other);

  const PropertyValue* Find(const std::string& name) const;
  void Remove(const std::string& name);
  const std::map<std::string, PropertyValue>& Members() const { return members_; }

  // "{" + "\"name\":value" members joined by "," + "}"; names are checked
  // when they are put into records, not escaped here.
  std::string ToJson() const;

 protected:
  void Put(const std::string& name, PropertyValue value);

 private:
  std::map<std::string, PropertyValue> members_;
};

}  // namespace kiv_analytics::utils
