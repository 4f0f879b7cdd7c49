#include "platform/sim/proxy_script.h"

#include <duktape.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/name_resolution.h"

namespace platform::sim {
namespace {

constexpr size_t kMaxAnswer = 4096;

// The standard helpers that need no system service, as scripts expect them.
constexpr const char kHelpers[] = R"JS(
function isPlainHostName(h) { return String(h).indexOf('.') < 0; }
function dnsDomainIs(h, d) {
  h = String(h); d = String(d);
  return h.length >= d.length && h.substring(h.length - d.length) === d;
}
function localHostOrDomainIs(h, hd) {
  h = String(h); hd = String(hd);
  return h === hd || (h.indexOf('.') < 0 && hd.indexOf(h + '.') === 0);
}
function isResolvable(h) { return dnsResolve(h) !== null; }
function dnsDomainLevels(h) { return String(h).split('.').length - 1; }
function shExpMatch(s, p) {
  var re = String(p).replace(/[.+^${}()|[\]\\\/]/g, '\\$&').replace(/\*/g, '.*').replace(/\?/g, '.');
  return new RegExp('^' + re + '$').test(String(s));
}
function convert_addr(a) {
  var b = String(a).split('.');
  return (((b[0] & 255) << 24) | ((b[1] & 255) << 16) | ((b[2] & 255) << 8) | (b[3] & 255)) >>> 0;
}
function isInNet(h, pattern, mask) {
  var a = /^\d+\.\d+\.\d+\.\d+$/.test(h) ? h : dnsResolve(h);
  if (a === null) return false;
  return ((convert_addr(a) & convert_addr(mask)) >>> 0) === ((convert_addr(pattern) & convert_addr(mask)) >>> 0);
}
)JS";

// The engine's allocations are counted against the limit; each block keeps
// its size in a header in front of it.
struct Budget {
  std::chrono::steady_clock::time_point deadline;
  size_t limit = 0;
  size_t used = 0;
  bool timedOut = false;
  bool outOfMemory = false;
};
constexpr size_t kHeader = alignof(std::max_align_t);

// Past the deadline nothing more is allocated: a script busy in native
// functions (string building, collection) reaches the engine's own timeout
// check too seldom to be stopped by it alone.
bool PastDeadline(Budget* budget) {
  if (std::chrono::steady_clock::now() > budget->deadline) budget->timedOut = true;
  return budget->timedOut;
}

void* Allocate(void* udata, duk_size_t size) {
  auto* budget = static_cast<Budget*>(udata);
  if (PastDeadline(budget)) return nullptr;
  if (size > budget->limit - budget->used) {
    budget->outOfMemory = true;
    return nullptr;
  }
  auto* block = static_cast<char*>(std::malloc(size + kHeader));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  budget->used += size;
  return block + kHeader;
}

void Release(void* udata, void* pointer) {
  if (!pointer) return;
  char* block = static_cast<char*>(pointer) - kHeader;
  size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  static_cast<Budget*>(udata)->used -= size;
  std::free(block);
}

void* Reallocate(void* udata, void* pointer, duk_size_t size) {
  if (!pointer) return Allocate(udata, size);
  if (size == 0) {
    Release(udata, pointer);
    return nullptr;
  }
  size_t old = 0;
  std::memcpy(&old, static_cast<char*>(pointer) - kHeader, sizeof old);
  void* grown = Allocate(udata, size);
  if (!grown) return nullptr;  // the old block stays valid, as realloc leaves it
  std::memcpy(grown, pointer, old < size ? old : size);
  Release(udata, pointer);
  return grown;
}

// Only reached by an error outside every protected call, which the calls
// below never leave room for.
void Fatal(void*, const char* message) {
  std::fprintf(stderr, "proxy script engine: fatal error: %s\n", message ? message : "");
  std::abort();
}

duk_ret_t DnsResolve(duk_context* ctx) {
  const std::vector<std::string> addresses = ResolveHostIPv4(duk_safe_to_string(ctx, 0));
  if (addresses.empty()) {
    duk_push_null(ctx);
  } else {
    duk_push_string(ctx, addresses.front().c_str());
  }
  return 1;
}

// The simulated machine has no network adapter of its own to name.
duk_ret_t MyIpAddress(duk_context* ctx) {
  duk_push_string(ctx, "127.0.0.1");
  return 1;
}

std::string ErrorText(duk_context* ctx, const Budget& budget) {
  if (budget.timedOut) return "it ran too long";
  if (budget.outOfMemory) return "it took too much memory";
  return duk_safe_to_string(ctx, -1);
}

bool Evaluate(duk_context* ctx, const std::string& script, const std::string& url, const std::string& host,
              const Budget& budget, std::string* answer, std::string* why) {
  duk_push_c_function(ctx, DnsResolve, 1);
  duk_put_global_string(ctx, "dnsResolve");
  duk_push_c_function(ctx, MyIpAddress, 0);
  duk_put_global_string(ctx, "myIpAddress");
  if (duk_peval_string(ctx, kHelpers) != 0) {
    *why = "the helper functions failed: " + ErrorText(ctx, budget);
    return false;
  }
  duk_pop(ctx);
  if (duk_peval_lstring(ctx, script.data(), script.size()) != 0) {
    *why = "the script failed: " + ErrorText(ctx, budget);
    return false;
  }
  duk_pop(ctx);
  duk_get_global_string(ctx, "FindProxyForURL");
  if (!duk_is_function(ctx, -1)) {
    *why = "the script has no FindProxyForURL function";
    return false;
  }
  duk_push_lstring(ctx, url.data(), url.size());
  duk_push_lstring(ctx, host.data(), host.size());
  if (duk_pcall(ctx, 2) != 0) {
    *why = "FindProxyForURL failed: " + ErrorText(ctx, budget);
    return false;
  }
  if (!duk_is_string(ctx, -1)) {
    *why = "FindProxyForURL answered no text";
    return false;
  }
  duk_size_t length = 0;
  const char* text = duk_get_lstring(ctx, -1, &length);
  if (length > kMaxAnswer) {
    *why = "FindProxyForURL answered " + std::to_string(length) + " characters";
    return false;
  }
  answer->assign(text, length);
  return true;
}

}  // namespace

bool RunProxyScript(const std::string& script, const std::string& url, const std::string& host,
                    const ProxyScriptLimits& limits, std::string* answer, std::string* why) {
  Budget budget;
  budget.deadline = std::chrono::steady_clock::now() + limits.time;
  budget.limit = limits.memoryBytes;
  duk_context* ctx = duk_create_heap(Allocate, Reallocate, Release, &budget, Fatal);
  if (!ctx) {
    *why = "the script engine could not start";
    return false;
  }
  const bool answered = Evaluate(ctx, script, url, host, budget, answer, why);
  duk_destroy_heap(ctx);
  return answered;
}

}  // namespace platform::sim

// The engine's execution-timeout check (DUK_USE_EXEC_TIMEOUT_CHECK, see
// platform/CMakeLists.txt), asked now and then while a script runs with
// the heap's Budget. Once past the deadline it keeps answering true, so a
// script that catches the error is stopped again at once.
extern "C" int kiv_duk_exec_timeout(void* udata) {
  return platform::sim::PastDeadline(static_cast<platform::sim::Budget*>(udata)) ? 1 : 0;
}
