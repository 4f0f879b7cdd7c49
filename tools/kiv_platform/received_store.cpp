#include "tools/kiv_platform/received_store.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>

namespace kiv_platform {
namespace {

struct JsonFree {
  void operator()(cJSON* json) const { cJSON_Delete(json); }
};

std::string SafeName(const std::string& name) {
  std::string safe;
  for (char c : name.substr(0, 80)) {
    bool keep =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    safe += keep ? c : '_';
  }
  return safe.empty() || safe[0] == '.' ? "_" + safe : safe;
}

}  // namespace

std::string UtcNowText() {
  auto now = std::chrono::system_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
  return text;
}

ReceivedStore::ReceivedStore(std::string dataFolder) : data_(std::move(dataFolder)) {}

bool ReceivedStore::Open() {
  std::error_code error;
  std::filesystem::create_directories(data_ + "/received", error);
  if (error) return false;
  std::filesystem::create_directories(data_ + "/uploads", error);
  return !error;
}

std::string ReceivedStore::ServiceFile(const std::string& service) const {
  return data_ + "/received/" + service + ".jsonl";
}

bool ReceivedStore::Append(const std::string& service, cJSON* line) {
  std::unique_ptr<cJSON, JsonFree> owned(line);
  std::unique_ptr<cJSON, JsonFree> ordered(cJSON_CreateObject());
  cJSON_AddStringToObject(ordered.get(), "time", UtcNowText().c_str());
  while (cJSON* member = line->child) {
    cJSON_AddItemToObject(ordered.get(), member->string, cJSON_DetachItemViaPointer(line, member));
  }
  std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_PrintUnformatted(ordered.get()), cJSON_free);
  if (!text) return false;
  std::lock_guard<std::mutex> guard(lock_);
  std::ofstream out(ServiceFile(service), std::ios::app | std::ios::binary);
  out << text.get() << '\n';
  return static_cast<bool>(out.flush());
}

std::string ReceivedStore::SaveUpload(const std::string& fileName, const std::string& bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  // The count restarts with the process: a name already taken by an earlier
  // run is passed over, never overwritten.
  std::string path;
  do {
    path = data_ + "/uploads/" + std::to_string(std::time(nullptr)) + "-" + std::to_string(++uploadCount_) + "-" +
           SafeName(fileName);
  } while (std::filesystem::exists(path));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out.flush() ? path : std::string();
}

std::vector<std::string> ReceivedStore::Latest(const std::string& service, size_t count) const {
  std::deque<std::string> last;
  {
    std::lock_guard<std::mutex> guard(lock_);
    std::ifstream in(ServiceFile(service), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      last.push_back(std::move(line));
      if (last.size() > count) last.pop_front();
    }
  }
  return std::vector<std::string>(last.rbegin(), last.rend());
}

}  // namespace kiv_platform
