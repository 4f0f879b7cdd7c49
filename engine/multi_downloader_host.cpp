// CMultiDownloader: the host's addresses (resolved and cross-checked by the
// host resolver, handed out by the address pool) and the size probe of the
// package.
#include <chrono>
#include <thread>

#include "engine/host_resolver.h"
#include "engine/multi_downloader.h"
#include "engine/proxy_routes.h"
#include "engine/range_transfer.h"
#include "engine/size_probe.h"
#include "engine/url_parts.h"
#include "system/log.h"
#include "system/text_convert.h"

namespace ns_VYN {
namespace {

constexpr int kProbeTries = 10;
// Tries after this many HEAD requests are GET requests: some servers only
// tell the length of a real download.
constexpr int kProbeHeadTries = 6;
constexpr auto kProbePause = std::chrono::microseconds(500);

}  // namespace

bool CMultiDownloader::UpdateDnsInfo(const std::string& url, bool flush) {
  if (!GoesDirect(url)) {
    // The proxy resolves the name: the addresses this machine would find
    // are not where the transfers go, so they are neither probed nor pinned.
    Log(3, "[INFO] multi, through a proxy: no address pinning, host=[%s].", HostTextOf(url).c_str());
    addresses_.SetIpList({});
    return true;
  }
  CHostResolver& resolver = CHostResolver::Instance();
  std::wstring wideUrl = Utf8ToWide(url);
  std::string host = HostTextOf(url);

  bool resolved = resolver.IsHostResolved(wideUrl);
  if (resolved && flush) {
    resolver.ClearHosts();
    int status = status_;
    SendEvent(kEventDnsCacheCleared, reinterpret_cast<intptr_t>(&status), 0, 0);
    resolved = false;
  }
  bool ok = resolved;
  if (!resolved && resolver.InitHost(wideUrl)) {
    ok = true;
    // Without an agreed size the download keeps what it knows (and probes
    // the size itself when it knows nothing yet).
    if (int64_t agreed = resolver.GetHostSize(wideUrl); agreed > 0) total_ = agreed;
    std::string utf8Host, addresses;
    if (resolver.GetHostInfo(wideUrl, &utf8Host, &addresses)) {
      // The receiver splits at the first ":", so a port stays out of it.
      std::string text = utf8Host.substr(0, utf8Host.find(':')) + ":" + addresses;
      SendEvent(kEventDnsQueried, reinterpret_cast<intptr_t>(text.c_str()), 0, 0);
    } else {
      Log(1, "[ERROR] multi, get dns info failed! url=[%s].", url.c_str());
    }
  }
  if (ok) {
    std::vector<std::string> ips;
    resolver.GetHostIps(host, &ips);
    if (addresses_.SetIpList(ips)) return true;
  }
  Log(1, "[ERROR] multi, get dns info failed!");
  int reason = 2;
  SendEvent(kEventGetInfoFailed, reinterpret_cast<intptr_t>(&reason), 0, 0);
  return false;
}

int64_t CMultiDownloader::ProbeSize(const std::string& url) {
  RangeTiming timing = CurrentRangeTiming();
  // Bounded like a range transfer, so a silent server can not hold the task.
  CSizeProbe probe(url, {timing.connectTimeout, 0, timing.lowSpeedTime});
  if (!probe.Ready()) {
    Log(1, "[ERROR] multi, curl_easy_init failed!");
    return 0;
  }
  probe.StopWhen(&cancelled_);
  std::string ip = addresses_.PickIp();
  if (!ip.empty()) probe.PinTo(ip);

  int64_t size = 0;
  for (int tries = 0; tries < kProbeTries && !cancelled_; ++tries) {
    CSizeProbe::Answer answer = probe.Ask(tries >= kProbeHeadTries);
    if (answer.transfer != CURLE_OK) {
      Log(1, "[ERROR] multi, curl_easy_perform failed! error=[%d][%s].", answer.transfer,
          curl_easy_strerror(answer.transfer));
    } else if (answer.info != CURLE_OK) {
      Log(1, "[ERROR] multi, curl_easy_getinfo failed! error=[%d][%s].", answer.info, curl_easy_strerror(answer.info));
    }
    size = answer.size;
    if (size > 0) break;
    std::this_thread::sleep_for(kProbePause);
  }
  return size;
}

}  // namespace ns_VYN
