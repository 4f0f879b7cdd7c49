#pragma once
// One value of an event record's property: a tagged value whose kind decides
// its JSON form.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kiv_analytics {

namespace utils {
class ObjectNode;
}

enum class PropertyKind : int { kNumber = 0, kInt = 1, kString = 2, kList = 3, kDateTime = 4, kBool = 5, kObject = 6 };

class PropertyValue {
 public:
  static PropertyValue Number(double value);
  static PropertyValue Int(int64_t value);
  static PropertyValue String(std::string text);
  static PropertyValue List(std::vector<std::string> texts);
  // Seconds since 1970 (UTC) and milliseconds.
  static PropertyValue DateTime(int64_t seconds, int milliseconds);
  static PropertyValue Bool(bool value);
  // Holds its own copy of `object`'s members.
  static PropertyValue Object(const utils::ObjectNode& object);

  PropertyKind Kind() const { return kind_; }
  int64_t IntValue() const { return integer_; }
  const std::string& Text() const { return text_; }
  int64_t Seconds() const { return integer_; }
  int Milliseconds() const { return milliseconds_; }

  std::string ToJson() const;

 private:
  PropertyKind kind_ = PropertyKind::kInt;
  double number_ = 0;
  int64_t integer_ = 0;  // Int value, DateTime seconds
  int milliseconds_ = 0;
  bool flag_ = false;
  std::string text_;
  std::vector<std::string> texts_;
  std::shared_ptr<const utils::ObjectNode> object_;  // never changed once made
};

}  // namespace kiv_analytics
