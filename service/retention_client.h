#pragma once
// The retention offer: what the product service offers a user who leaves the
// installer on its first page (nothing, a reminder of the product's value, or
// a free membership sent by e-mail), and the application for that gift. It
// talks to the primary product service host only, with a token and header
// set of its own. The manager owns one client for the whole run; the query
// runs on its prepare thread, the apply on a detached thread, and the window
// reads the offer: every member is guarded, no lock is held over a request.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <cjson/cJSON.h>

#include "system/deployment.h"

class CRetentionClient {
 public:
  // Offer types.
  static constexpr int kNoOffer = 0;
  static constexpr int kProductValue = 1;
  static constexpr int kFreeMembership = 2;
  // Code the service answers an apply with when the gift was already given.
  static constexpr int kAlreadyReceived = 366001;

  // Stores the four values, GETs "/v1/product/downloader/recovery?version="
  // + installer version and keeps the offer of a successful answer (members
  // the answer lacks keep their values). True when the answer's code is 0
  // and it has a `data` object with a usable offer id.
  bool Query(int productId, const std::string& productVersion, const std::string& clientSign,
             const std::string& installerVersion);
  // The client-credentials token from the primary host; empty on failure.
  std::string FetchToken();
  // Appends the identification header lines (client sign, client type, key,
  // product id, language, product version; an empty product version becomes
  // and stays "4.0.5.0").
  void AddHeaders(std::vector<std::string>* headers);
  // Applies for the offer with `email`: 0 on success, else the service's
  // code (-1 when no usable answer came).
  int ApplyRetentionOffer(const std::string& email);

  int GetOfferType() const;
  int64_t GetOfferId() const;
  // UTF-8 texts of the offer.
  std::string GetOfferTitle() const;
  std::string GetOfferContent() const;

 private:
  // Keeps the offer members of `data`; false (nothing kept) when its id is
  // not an integer that a JSON number carries exactly.
  bool KeepOffer(const cJSON* data);

  mutable std::mutex lock_;
  std::string installerVersion_;
  std::string clientSign_;
  std::string appKey_ = deployment::kAppKey;
  int productId_ = 0;
  std::string productVersion_;
  std::string language_ = "zh-cn";
  int offerType_ = kNoOffer;
  int64_t offerId_ = 0;
  std::string title_;
  std::string content_;
};
